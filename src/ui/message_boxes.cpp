/*
 * Shows modal message boxes and returns the answer. show_message and show_stock_limit_message each
 * build a box and pass it to run_box, while confirm_delete reduces a show_message call to true or
 * false.
 */
#include "ui/message_boxes.h"

#include "services/stock_limit.h"
#include "utils/constants.h"

#include <QString>

namespace {

QMessageBox::StandardButton run_box(QMessageBox &box)
{
    // Qt's default, AutoText, would render text that looks like rich text.
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

QMessageBox::StandardButton show_message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                         const QString &text, QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton default_button)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // NoButton leaves the choice of default to Qt.
    if (default_button != QMessageBox::NoButton)
        box.setDefaultButton(default_button);
    return run_box(box);
}

bool confirm_delete(QWidget *parent, const QString &question)
{
    return show_message(parent, QMessageBox::Question, QStringLiteral("Confirm Delete"), question,
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void show_stock_limit_message(QWidget *parent, double limit)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Limit Reached"), stock_limit_text(limit), QMessageBox::Ok, parent);
    box.setStyleSheet(looks::alert_box());
    run_box(box);
}
