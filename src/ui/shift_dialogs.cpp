/*
 * Lets an operator open, inspect and close cash shifts through modal dialogs. The shift_actions
 * functions drive it: they fetch or change a shift through ShiftService, turn it into lines with
 * shift_report_lines and run a ShiftReportDialog, which shows those lines and passes the same ones
 * on to print, PDF or CSV. ShiftAmountDialog supplies the cash figure for opening and closing, and
 * its value is read after exec has returned Accepted. ShiftListDialog loads the closed shifts
 * once, in its constructor, and reprints from that copy.
 */
#include "ui/shift_dialogs.h"

#include "database/db.h"
#include "services/checkout.h"
#include "services/printer_service.h"
#include "ui/admin_password_dialog.h"
#include "ui/database_error_box.h"
#include "ui/message_boxes.h"
#include "ui/text_label.h"
#include "utils/constants.h"
#include "utils/file_replace.h"
#include "utils/format.h"
#include "utils/settings_manager.h"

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
    // Enabled alone keeps the normal text colour while leaving out the flags for selecting and
    // editing.
    item->setFlags(Qt::ItemIsEnabled);
    if (bold) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
    return item;
}

// The object name is what the style rules select, so it has to match a name used in dialog_style
// or in the dialog's own extra rules. Auto-default is switched off because a QDialog would
// otherwise let Return press whichever button it picks as default.
QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAccessibleName(text);
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Each dialog's one style sheet: the program's page colours, and 40 px foot buttons.
QString dialog_style(const char *dialog_class, const QString &extra)
{
    // The class name serves as a type selector, which Qt matches against the widget's meta-object,
    // so it must be spelled exactly as the dialog's class or the page colours do not apply. The
    // extra rules come last and so win over earlier ones of equal weight.
    return QStringLiteral("%1 { background-color: %2; } %1 QLabel { color: %3; }")
               .arg(QString::fromLatin1(dialog_class), looks::colour(COLORS.main_bg), looks::colour(COLORS.text_dark))
           + looks::gradient_button(looks::Tone::Grey, looks::Place::DialogFoot, true, QStringLiteral("QPushButton#cancel"))
           + looks::gradient_button(looks::Tone::Grey, looks::Place::DialogFoot, true, QStringLiteral("QPushButton#close"))
           + QStringLiteral(" QPushButton#cancel, QPushButton#close, QPushButton#ok, QPushButton#print, "
                            "QPushButton#save_pdf, QPushButton#save_csv { padding: 0 16px; }")
           + extra;
}

// A report's table: white, no grid, light lines between the rows; nothing to select.
void set_table_look(QTableWidget *table)
{
    table->setShowGrid(false);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // Without focus the table is left out of the Tab order, and keyboard users go straight to the
    // buttons.
    table->setFocusPolicy(Qt::NoFocus);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->setWordWrap(false);
}

// Goes into the extra part of dialog_style, so the table is styled by its dialog's sheet and needs
// none of its own.
const QString kTableLook = QStringLiteral(
    " QTableWidget { background-color: white; border: 1px solid #E0E0E0; border-radius: 5px; color: #333333; }"
    " QTableWidget::item { border-bottom: 1px solid #F0F0F0; padding: 0 8px; }"
    " QHeaderView::section { background-color: #F8F9FA; color: #333333; font-weight: bold; padding: 6px; border: none; "
    "border-bottom: 1px solid #E0E0E0; }");

} // namespace

// ---- amount -------------------------------------------------------------------------------

ShiftAmountDialog::ShiftAmountDialog(QWidget *parent, const QString &title, const QString &label, const QString &what)
    : QDialog(parent), what_(what)
{
    setWindowTitle(title);
    setModal(true);
    setFixedWidth(380);
    setStyleSheet(dialog_style("ShiftAmountDialog", looks::input_field(5) +
                  looks::gradient_button(looks::Tone::Green, looks::Place::DialogFoot, true, QStringLiteral("QPushButton#ok"))));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    QLabel *heading = text_label(title, this);
    heading->setFont(main_font(FONTS.sizes.h3, true));
    layout->addWidget(heading);
    QLabel *caption = text_label(label, this);
    amount_input = new QLineEdit(this);
    amount_input->setFixedHeight(35);
    // "Opening cash float:" is announced as "Opening cash float"; a label without a colon is kept
    // whole.
    amount_input->setAccessibleName(label.endsWith(QLatin1Char(':')) ? label.chopped(1) : label);
    caption->setBuddy(amount_input);
    layout->addWidget(caption);
    layout->addWidget(amount_input);
    layout->addSpacing(6);
    auto *buttons = new QHBoxLayout();
    QPushButton *cancel = button(QStringLiteral("Cancel"), QStringLiteral("cancel"), this);
    QPushButton *ok = button(QStringLiteral("OK"), QStringLiteral("ok"), this);
    ok->setDefault(true); // Return in the field confirms
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &ShiftAmountDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    amount_input->setFocus();
}

// Parses the field anew at each call, so the dialog must still exist. The result is meant to be
// used once confirm has accepted the text.
double ShiftAmountDialog::value() const { return ShiftService::amount(amount_input->text()); }

// An empty refusal means the amount is usable. what_ names the amount for the refusal text, such
// as "counted cash" when closing a shift. Returning before accept leaves the typed text in place
// to be corrected.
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
    // From here on the body must read lines_: the lines parameter was moved from in the
    // initialiser list and no longer holds the report.
    setWindowTitle(title);
    setModal(true);
    resize(460, 700);
    setStyleSheet(dialog_style("ShiftReportDialog", kTableLook +
                  looks::gradient_button(looks::Tone::Blue, looks::Place::DialogFoot, true, QStringLiteral("QPushButton#print")) +
                  looks::gradient_button(looks::Tone::Orange, looks::Place::DialogFoot, true, QStringLiteral("QPushButton#save_pdf")) +
                  looks::gradient_button(looks::Tone::Green, looks::Place::DialogFoot, true, QStringLiteral("QPushButton#save_csv"))));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    QLabel *heading = text_label(title, this);
    heading->setFont(main_font(FONTS.sizes.h2, true));
    layout->addWidget(heading);
    table = new QTableWidget(int(lines_.size()), 2, this);
    table->setAccessibleName(title);
    set_table_look(table);
    table->horizontalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(28);
    // The label column takes up the spare width, while the value column is only as wide as its
    // longest text.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    for (int row = 0; row < int(lines_.size()); ++row) {
        // A heading line differs only in its bold label; its value is put in the second column
        // like the others.
        table->setItem(row, 0, cell(lines_[size_t(row)].label, lines_[size_t(row)].heading));
        auto *value = cell(lines_[size_t(row)].value);
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, 1, value);
    }
    layout->addWidget(table);
    auto *actions = new QHBoxLayout();
    actions->setSpacing(8);
    QPushButton *print = button(QStringLiteral("Print"), QStringLiteral("print"), this);
    QPushButton *pdf = button(QStringLiteral("Save PDF"), QStringLiteral("save_pdf"), this);
    QPushButton *csv_button = button(QStringLiteral("Save CSV"), QStringLiteral("save_csv"), this);
    QPushButton *close = button(QStringLiteral("Close"), QStringLiteral("close"), this);
    connect(print, &QPushButton::clicked, this, &ShiftReportDialog::print_report);
    connect(pdf, &QPushButton::clicked, this, &ShiftReportDialog::save_pdf);
    connect(csv_button, &QPushButton::clicked, this, &ShiftReportDialog::save_csv);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    for (QPushButton *b : {print, pdf, csv_button, close})
        actions->addWidget(b);
    layout->addLayout(actions);
}

// The window title doubles as the report's printed title, and the file name is the stem plus
// ".pdf", for example z_report_7.pdf for shift 7. Problems arrive in two ways: warnings in the
// returned report, each shown in its own box, and exceptions, caught below.
void ShiftReportDialog::print_report()
{
    try {
        printing::PrintReport report;
        {
            // The inner block ends the session before the warning boxes, which wait for the
            // operator.
            Session session = SessionLocal();
            report = print_shift_report(session, windowTitle(), lines_, file_stem_ + QStringLiteral(".pdf"));
        }
        for (const QString &warning : report.warnings)
            show_message(this, QMessageBox::Warning, QStringLiteral("Print Error"), warning);
    } catch (const std::exception &e) {
        show_message(this, QMessageBox::Warning, QStringLiteral("Print Error"),
                     QStringLiteral("Failed to print the report: %1").arg(QString::fromUtf8(e.what())));
    }
}

void ShiftReportDialog::save_pdf()
{
    // The suggested path is the file stem in the current directory. The file dialog returns an
    // empty path when it is cancelled, and then nothing is written and no message appears.
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Report PDF"),
                                                      QDir::current().filePath(file_stem_ + QStringLiteral(".pdf")),
                                                      QStringLiteral("PDF Files (*.pdf)"));
    if (path.isEmpty())
        return;
    try {
        // Failure is signalled by an exception, so the success box is reached only after the
        // writer has returned.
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
    // Unlike the PDF writer, this call hands its failure back as text: an empty string means that
    // the file was written.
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
    resize(1000, 520);
    setStyleSheet(dialog_style("ShiftListDialog", kTableLook +
                  looks::gradient_button(looks::Tone::Blue, looks::Place::TableRow, true, QStringLiteral("QPushButton#reprint"))));
    {
        // The block ends the session as soon as the shifts are copied into shifts_; the list is a
        // snapshot and does not follow later changes. A DatabaseError is not caught here but
        // leaves the constructor, for show_closed_shifts to report.
        Session session = SessionLocal();
        shifts_ = ShiftService::closed(session);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    QLabel *heading = text_label(QStringLiteral("Closed Shifts"), this);
    heading->setFont(main_font(FONTS.sizes.h2, true));
    layout->addWidget(heading);
    // The reprint column is headed as the other tables' button columns are, so that a
    // screen reader names it too.
    const QStringList headers{"Opened", "Closed", "Orders", "Net", "Expected", "Counted", "Difference", "Action"};
    table = new QTableWidget(int(shifts_.size()), int(headers.size()), this);
    table->setAccessibleName(QStringLiteral("Shifts"));
    set_table_look(table);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->setDefaultSectionSize(46);
    // This call sets the mode of all columns, so it has to come before the calls that give columns
    // 0, 1 and 7 modes of their own.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int c : {0, 1})
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // A column's own sizing does not see the buttons placed in its cells.
    table->horizontalHeader()->setSectionResizeMode(7, QHeaderView::Fixed);
    // Column 7 is the last of the eight headers, the button's column. A header added or removed
    // before it shifts this number, while setCellWidget below follows the header count.
    table->setColumnWidth(7, 130);
    const QString currency = get_currency_symbol();
    for (int row = 0; row < int(shifts_.size()); ++row) {
        const Shift &shift = shifts_[size_t(row)];
        // A shift without stored figures gets default ones, so its row can still be filled.
        const ShiftFigures f = shift.figures.value_or(ShiftFigures{});
        // The sign goes before the currency symbol: for a difference of -50 the text is a minus,
        // the symbol, then the money text of 50. Formatting the signed number directly would put
        // the minus after the symbol.
        const QString difference = (shift.difference() < 0 ? QStringLiteral("-") : QString()) + currency +
                                   fmt::money(std::abs(shift.difference()));
        // These seven texts must keep the order of the headers, since the loop below uses the
        // index as the column. The eighth column gets a widget instead of a text.
        const QStringList texts{fmt::format_timestamp(shift.opened_at, fmt::kReportDateFormat),
                                fmt::format_timestamp(shift.closed_at.value_or(Timestamp{}), fmt::kReportDateFormat),
                                fmt::integer(f.orders), currency + fmt::money(f.net),
                                currency + fmt::money(shift.expected_cash()), currency + fmt::money(shift.counted_cash),
                                difference};
        for (int c = 0; c < texts.size(); ++c) {
            QTableWidgetItem *item = cell(texts[c]);
            // The two times stay left-aligned; the figures from column 2 on are aligned right.
            if (c >= 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(row, c, item);
        }
        // The button sits in a holder with margins, so that it keeps its height inside the row.
        auto *holder = new QWidget(table);
        auto *holder_layout = new QHBoxLayout(holder);
        holder_layout->setContentsMargins(8, 4, 8, 4);
        QPushButton *reprint = button(QStringLiteral("Reprint"), QStringLiteral("reprint"), holder);
        reprint->setMinimumHeight(36);
        // The buttons are all named "Reprint", so the closing time tells a screen reader's user
        // which shift a button belongs to.
        reprint->setAccessibleDescription(texts[1]);
        holder_layout->addWidget(reprint);
        // Capturing shift by value copies the whole Shift although the loop variable is a
        // reference, so the button keeps its own data after the loop has moved on. The currency
        // symbol is likewise the one read when the list was built.
        connect(reprint, &QPushButton::clicked, this, [this, shift, currency] {
            ShiftReportDialog report(this, QStringLiteral("Z Report"),
                                     shift_report_lines(shift, shift.figures.value_or(ShiftFigures{}), true, currency),
                                     QStringLiteral("z_report_%1").arg(shift.id));
            report.exec();
        });
        // The table takes ownership of the holder, and with it of the button inside.
        table->setCellWidget(row, int(headers.size()) - 1, holder);
    }
    layout->addWidget(table);
    QPushButton *close = button(QStringLiteral("Close"), QStringLiteral("close"), this);
    close->setMinimumWidth(120);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
}

// ---- actions ------------------------------------------------------------------------------

namespace shift_actions {

// Returns true only once ShiftService has opened the shift. Cancelling returns false without a
// message, and both kinds of error are shown before false is returned.
bool open_shift(QWidget *parent)
{
    ShiftAmountDialog dialog(parent, QStringLiteral("Open Shift"), QStringLiteral("Opening cash float:"),
                             QStringLiteral("opening float"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    try {
        Session session = SessionLocal();
        const Shift shift = ShiftService::open(session, dialog.value());
        // The float in the message comes from the shift that the service returned, not from the
        // typed text.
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
        // No open shift is an ordinary outcome here, not an exception, so it gets its own message.
        if (!shift) {
            show_message(parent, QMessageBox::Warning, QStringLiteral("Error"), QStringLiteral("No shift open"));
            return;
        }
        const ShiftFigures f = ShiftService::x_report(session, *shift);
        // Closed before exec, which blocks until the operator leaves the report; otherwise the
        // session would stay open all that time.
        session.close();
        ShiftReportDialog report(parent, QStringLiteral("X Report"), shift_report_lines(*shift, f, false, get_currency_symbol()),
                                 QStringLiteral("x_report_%1").arg(shift->id));
        report.exec();
    } catch (const DatabaseError &e) {
        show_database_error(parent, e);
    }
}

// Works in stages: find the open shift, ask for the counted cash, ask for the administrator's
// password, then close. The two sessions cover only the first and last stages, so none is held
// while the operator counts or types. A failure or a cancel at any stage returns false.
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
    // Asked after the count, so cancelling the count never brings up the password prompt. A
    // refusal here returns before anything has been stored.
    if (!AdminPasswordDialog::ask(parent, QStringLiteral("Close the shift")))
        return false;
    // Declared outside the try block so that the report can run after the closing session has
    // ended.
    Shift closed;
    try {
        Session session = SessionLocal();
        // Closes by the id found at the start rather than looking up the current shift again, so
        // the count is booked to the shift it was asked for. The hidden amount dialog is still
        // alive, which lets value read its field.
        closed = ShiftService::close(session, shift->id, dialog.value());
    } catch (const ShiftError &e) {
        show_message(parent, QMessageBox::Warning, QStringLiteral("Error"), e.message());
        return false;
    } catch (const DatabaseError &e) {
        show_database_error(parent, e);
        return false;
    }
    // Built from the shift that close returned, since the copy read at the start predates the
    // closing. The file stem has the same form as in a reprint from the list, so shift 7 gives
    // z_report_7 both times.
    ShiftReportDialog report(parent, QStringLiteral("Z Report"),
                             shift_report_lines(closed, closed.figures.value_or(ShiftFigures{}), true, get_currency_symbol()),
                             QStringLiteral("z_report_%1").arg(closed.id));
    report.exec();
    // The shift is already closed by now, whatever the operator does with the report.
    return true;
}

void show_closed_shifts(QWidget *parent)
{
    try {
        // The dialog must be built inside the try block, because its constructor reads the store
        // and can throw.
        ShiftListDialog list(parent);
        list.exec();
    } catch (const DatabaseError &e) {
        show_database_error(parent, e);
    }
}

} // namespace shift_actions
