#pragma once

// Driving the menu page and its forms as the operator does: the next form, file
// chooser or message box, answered from the event loop.

#include "support/test_env.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QTableWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace menu_test {

inline QAbstractButton *button_named(QWidget *parent, const QString &text)
{
    for (QAbstractButton *b : parent->findChildren<QAbstractButton *>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

inline void click(QAbstractButton *button)
{
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Runs `fill` on the next form of class T once it shows; other modal widgets are closed.
template <class T>
std::shared_ptr<bool> on_next_form(std::function<void(T *)> fill)
{
    auto shown = std::make_shared<bool>(false);
    on_next_modal([fill, shown](QWidget *modal) {
        auto *form = qobject_cast<T *>(modal);
        if (!form) {
            modal->close();
            return;
        }
        *shown = true;
        fill(form);
    });
    return shown;
}

// Accepts `path` in a file chooser with its Open or Save button; cancels it when `path`
// is empty.
inline void pick_in(QFileDialog *chooser, const QString &path)
{
    if (path.isEmpty()) {
        chooser->reject();
        return;
    }
    chooser->selectFile(path);
    auto *buttons = chooser->findChild<QDialogButtonBox *>();
    const auto role = chooser->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save : QDialogButtonBox::Open;
    QAbstractButton *accept = buttons ? buttons->button(role) : nullptr;
    if (accept)
        accept->click();
    else
        chooser->reject();
}

// Picks `path` in the next file chooser (cancels it when `path` is empty).
inline void choose_in_next_file_dialog(const QString &path, QString *title = nullptr, QString *filter = nullptr,
                                       QString *start_dir = nullptr)
{
    on_next_modal([path, title, filter, start_dir](QWidget *modal) {
        auto *chooser = qobject_cast<QFileDialog *>(modal);
        if (!chooser) {
            modal->close();
            return;
        }
        if (title)
            *title = chooser->windowTitle();
        if (filter)
            *filter = chooser->nameFilters().join(QStringLiteral(";;"));
        if (start_dir)
            *start_dir = chooser->directory().absolutePath();
        pick_in(chooser, path);
    });
}

// What a file chooser showed when it came up.
struct SeenFileDialog
{
    bool seen = false;
    QString title;
    QString filter;
    QString directory;
    QStringList proposed; // the files selected at the start
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
};

// The same as choose_in_next_file_dialog, recording all that the chooser showed; `then`
// runs once the chooser is answered (to arm the answer to what follows it).
inline void answer_next_file_dialog(const QString &path, SeenFileDialog *seen, std::function<void()> then = {})
{
    on_next_modal([path, seen, then](QWidget *modal) {
        auto *chooser = qobject_cast<QFileDialog *>(modal);
        if (!chooser) {
            modal->close();
            return;
        }
        seen->seen = true;
        seen->title = chooser->windowTitle();
        seen->filter = chooser->nameFilters().join(QStringLiteral(";;"));
        seen->directory = chooser->directory().absolutePath();
        seen->proposed = chooser->selectedFiles();
        seen->mode = chooser->acceptMode();
        pick_in(chooser, path);
        if (then)
            then();
    });
}

// Answers the next message box with `answer`, recording what it said.
inline void answer_next_box(QMessageBox::StandardButton answer, SeenMessageBox *seen,
                            Qt::TextFormat *format = nullptr)
{
    on_next_message_box([answer, seen, format](QMessageBox *box) {
        record_box(box, seen);
        if (format)
            *format = box->textFormat();
        if (QAbstractButton *button = box->button(answer))
            button->click();
        else
            box->close();
    });
}

inline QStringList row_texts(QTableWidget *table, int row)
{
    QStringList out;
    for (int c = 0; c < table->columnCount(); ++c)
        if (QTableWidgetItem *item = table->item(row, c))
            out << item->text();
    return out;
}

inline QStringList column_texts(QTableWidget *table, int column)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << (table->item(r, column) ? table->item(r, column)->text() : QString());
    return out;
}

inline QStringList headers(QTableWidget *table)
{
    QStringList out;
    for (int c = 0; c < table->columnCount(); ++c)
        out << table->horizontalHeaderItem(c)->text();
    return out;
}

// The row's button of that text in the table's last column, scrolled into view.
inline QAbstractButton *row_button(QTableWidget *table, int row, const QString &text)
{
    if (row < 0 || row >= table->rowCount())
        return nullptr;
    table->scrollTo(table->model()->index(row, 0));
    QWidget *cell = table->cellWidget(row, table->columnCount() - 1);
    return cell ? button_named(cell, text) : nullptr;
}

inline int row_named(QTableWidget *table, int name_column, const QString &name)
{
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, name_column) && table->item(r, name_column)->text() == name)
            return r;
    return -1;
}

} // namespace menu_test
