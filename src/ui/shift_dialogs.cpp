#include "ui/shift_dialogs.h"

#include "database/db.h"
#include "services/checkout.h"
#include "services/printer_service.h"
#include "ui/admin_password_dialog.h"
#include "ui/database_error_box.h"
#include "ui/message_boxes.h"
#include "utils/file_replace.h"
#include "utils/format.h"
#include "utils/settings_manager.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

QTableWidgetItem *cell(const QString &text, bool bold = false)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    if (bold) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
    return item;
}

QPushButton *button(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setAccessibleName(text);
    b->setMinimumHeight(36);
    return b;
}

} // namespace

// ---- amount -------------------------------------------------------------------------------

ShiftAmountDialog::ShiftAmountDialog(QWidget *parent, const QString &title, const QString &label, const QString &what)
    : QDialog(parent), what_(what)
{
    setWindowTitle(title);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(label, this);
    amount_input = new QLineEdit(this);
    amount_input->setAccessibleName(label.endsWith(QLatin1Char(':')) ? label.chopped(1) : label);
    caption->setBuddy(amount_input);
    layout->addWidget(caption);
    layout->addWidget(amount_input);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ShiftAmountDialog::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

double ShiftAmountDialog::value() const { return ShiftService::amount(amount_input->text()); }

void ShiftAmountDialog::confirm()
{
    const QString refusal = ShiftService::amount_refusal(amount_input->text(), what_);
    if (!refusal.isEmpty()) {
        show_message(this, QMessageBox::Warning, QStringLiteral("Invalid Input"), refusal);
        return;
    }
    accept();
}

// ---- report -------------------------------------------------------------------------------

ShiftReportDialog::ShiftReportDialog(QWidget *parent, const QString &title, std::vector<ReportLine> lines,
                                     const QString &file_stem)
    : QDialog(parent), lines_(std::move(lines)), file_stem_(file_stem)
{
    setWindowTitle(title);
    setModal(true);
    resize(420, 640);
    auto *layout = new QVBoxLayout(this);
    table = new QTableWidget(int(lines_.size()), 2, this);
    table->setAccessibleName(title);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    for (int row = 0; row < int(lines_.size()); ++row) {
        table->setItem(row, 0, cell(lines_[size_t(row)].label, lines_[size_t(row)].heading));
        auto *value = cell(lines_[size_t(row)].value);
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, 1, value);
    }
    layout->addWidget(table);
    auto *actions = new QHBoxLayout();
    QPushButton *print = button(QStringLiteral("Print"), this);
    QPushButton *pdf = button(QStringLiteral("Save PDF"), this);
    QPushButton *csv_button = button(QStringLiteral("Save CSV"), this);
    QPushButton *close = button(QStringLiteral("Close"), this);
    connect(print, &QPushButton::clicked, this, &ShiftReportDialog::print_report);
    connect(pdf, &QPushButton::clicked, this, &ShiftReportDialog::save_pdf);
    connect(csv_button, &QPushButton::clicked, this, &ShiftReportDialog::save_csv);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    for (QPushButton *b : {print, pdf, csv_button, close})
        actions->addWidget(b);
    layout->addLayout(actions);
}

void ShiftReportDialog::print_report()
{
    try {
        const QString path = write_shift_report_pdf(windowTitle(), lines_, file_stem_ + QStringLiteral(".pdf"));
        PrinterService::print_receipt(path);
    } catch (const std::exception &e) {
        show_message(this, QMessageBox::Warning, QStringLiteral("Print Error"),
                     QStringLiteral("Failed to print the report: %1").arg(QString::fromUtf8(e.what())));
    }
}

void ShiftReportDialog::save_pdf()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Report PDF"),
                                                      QDir::current().filePath(file_stem_ + QStringLiteral(".pdf")),
                                                      QStringLiteral("PDF Files (*.pdf)"));
    if (path.isEmpty())
        return;
    try {
        write_shift_report_pdf(windowTitle(), lines_, path);
        show_message(this, QMessageBox::Information, QStringLiteral("Success"), QStringLiteral("Report saved to %1").arg(path));
    } catch (const std::exception &e) {
        show_message(this, QMessageBox::Critical, QStringLiteral("Error"),
                     QStringLiteral("Could not save file: %1").arg(QString::fromUtf8(e.what())));
    }
}

void ShiftReportDialog::save_csv()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Report CSV"),
                                                      QDir::current().filePath(file_stem_ + QStringLiteral(".csv")),
                                                      QStringLiteral("CSV Files (*.csv)"));
    if (path.isEmpty())
        return;
    const QString failure = replace_file_contents(path, shift_report_csv(lines_));
    if (!failure.isEmpty()) {
        show_message(this, QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Could not save file: %1").arg(failure));
        return;
    }
    show_message(this, QMessageBox::Information, QStringLiteral("Success"), QStringLiteral("Report saved to %1").arg(path));
}

// ---- list ---------------------------------------------------------------------------------

ShiftListDialog::ShiftListDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Shifts"));
    setModal(true);
    resize(900, 500);
    {
        Session session = SessionLocal();
        shifts_ = ShiftService::closed(session);
    }
    auto *layout = new QVBoxLayout(this);
    const QStringList headers{"Opened", "Closed", "Orders", "Net", "Expected", "Counted", "Difference", ""};
    table = new QTableWidget(int(shifts_.size()), int(headers.size()), this);
    table->setAccessibleName(QStringLiteral("Shifts"));
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    const QString currency = get_currency_symbol();
    for (int row = 0; row < int(shifts_.size()); ++row) {
        const Shift &shift = shifts_[size_t(row)];
        const ShiftFigures f = shift.figures.value_or(ShiftFigures{});
        const QString difference = (shift.difference() < 0 ? QStringLiteral("-") : QString()) + currency +
                                   fmt::money(std::abs(shift.difference()));
        const QStringList texts{fmt::format_timestamp(shift.opened_at, fmt::kReportDateFormat),
                                fmt::format_timestamp(shift.closed_at.value_or(Timestamp{}), fmt::kReportDateFormat),
                                fmt::integer(f.orders), currency + fmt::money(f.net),
                                currency + fmt::money(shift.expected_cash()), currency + fmt::money(shift.counted_cash),
                                difference};
        for (int c = 0; c < texts.size(); ++c)
            table->setItem(row, c, cell(texts[c]));
        QPushButton *reprint = button(QStringLiteral("Reprint"), table);
        reprint->setAccessibleDescription(texts[1]);
        connect(reprint, &QPushButton::clicked, this, [this, shift, currency] {
            ShiftReportDialog report(this, QStringLiteral("Z Report"),
                                     shift_report_lines(shift, shift.figures.value_or(ShiftFigures{}), true, currency),
                                     QStringLiteral("z_report_%1").arg(shift.id));
            report.exec();
        });
        table->setCellWidget(row, int(headers.size()) - 1, reprint);
    }
    layout->addWidget(table);
    QPushButton *close = button(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
}

// ---- actions ------------------------------------------------------------------------------

namespace shift_actions {

bool open_shift(QWidget *parent)
{
    ShiftAmountDialog dialog(parent, QStringLiteral("Open Shift"), QStringLiteral("Opening cash float:"),
                             QStringLiteral("opening float"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    try {
        Session session = SessionLocal();
        const Shift shift = ShiftService::open(session, dialog.value());
        show_message(parent, QMessageBox::Information, QStringLiteral("Success"),
                     QStringLiteral("Shift opened with a float of %1.").arg(get_currency_symbol() + fmt::money(shift.opening_float)));
        return true;
    } catch (const ShiftError &e) {
        show_message(parent, QMessageBox::Warning, QStringLiteral("Error"), e.message());
    } catch (const DatabaseError &e) {
        show_database_error(parent, e);
    }
    return false;
}

void show_x_report(QWidget *parent)
{
    try {
        Session session = SessionLocal();
        const std::optional<Shift> shift = ShiftService::current(session);
        if (!shift) {
            show_message(parent, QMessageBox::Warning, QStringLiteral("Error"), QStringLiteral("No shift open"));
            return;
        }
        const ShiftFigures f = ShiftService::x_report(session, *shift);
        session.close();
        ShiftReportDialog report(parent, QStringLiteral("X Report"), shift_report_lines(*shift, f, false, get_currency_symbol()),
                                 QStringLiteral("x_report_%1").arg(shift->id));
        report.exec();
    } catch (const DatabaseError &e) {
        show_database_error(parent, e);
    }
}

bool close_shift(QWidget *parent)
{
    std::optional<Shift> shift;
    try {
        Session session = SessionLocal();
        shift = ShiftService::current(session);
    } catch (const DatabaseError &e) {
        show_database_error(parent, e);
        return false;
    }
    if (!shift) {
        show_message(parent, QMessageBox::Warning, QStringLiteral("Error"), QStringLiteral("No shift open"));
        return false;
    }
    ShiftAmountDialog dialog(parent, QStringLiteral("Close Shift"), QStringLiteral("Counted cash in the drawer:"),
                             QStringLiteral("counted cash"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (!AdminPasswordDialog::ask(parent, QStringLiteral("Close the shift")))
        return false;
    Shift closed;
    try {
        Session session = SessionLocal();
        closed = ShiftService::close(session, shift->id, dialog.value());
    } catch (const ShiftError &e) {
        show_message(parent, QMessageBox::Warning, QStringLiteral("Error"), e.message());
        return false;
    } catch (const DatabaseError &e) {
        show_database_error(parent, e);
        return false;
    }
    ShiftReportDialog report(parent, QStringLiteral("Z Report"),
                             shift_report_lines(closed, closed.figures.value_or(ShiftFigures{}), true, get_currency_symbol()),
                             QStringLiteral("z_report_%1").arg(closed.id));
    report.exec();
    return true;
}

void show_closed_shifts(QWidget *parent)
{
    try {
        ShiftListDialog list(parent);
        list.exec();
    } catch (const DatabaseError &e) {
        show_database_error(parent, e);
    }
}

} // namespace shift_actions
