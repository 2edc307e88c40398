/*
 * Builds the sales report page and runs its two actions. Generating checks the chosen dates, reads
 * the period through a short-lived session, and hands the rows to the table model, which is the
 * one place they are kept. Downloading writes those same rows, with the two totals as the labels
 * show them, so the file matches the screen even when the dates have been changed since. The
 * download button is enabled only by a report that has rows. Database failures are caught here and
 * shown as message boxes.
 */
#include "ui/reports_screen.h"

#include "ui/text_label.h"

#include "database/db.h"
#include "services/report_table_model.h"
#include "ui/database_error_box.h"
#include "ui/shift_panel.h"
#include "ui/message_boxes.h"
#include "utils/clock.h"
#include "utils/constants.h"
#include "utils/file_replace.h"
#include "utils/local_time.h"
#include "utils/settings_manager.h"

#include <QDate>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The page's one style sheet. Every rule names its widgets, so the message boxes and the
// save dialog opened from the page keep their own looks.
QString page_style()
{
    // A template for one button's rules: %1 is the object name, %2 the background, %3 the text
    // colour and %4 the background under the mouse. Filled with btn_generate it yields
    // "QPushButton#btn_generate { ... }" and its hover rule, so each button needs an object name
    // that matches.
    const QString button = QStringLiteral(
        "QPushButton#%1 { background-color: %2; color: %3; border: none; padding: 10px 20px; border-radius: 4px; "
        "font-weight: bold; font-size: 12px; }"
        " QPushButton#%1:hover { background-color: %4; }");
    // The three colours are filled in one arg() call and the font size in the next, which takes
    // the lowest marker still left, %4. The rule for the disabled download button comes last on
    // purpose: where it and the hover rule both match, the later of two equally specific rules
    // wins, so the button stays grey.
    return QStringLiteral("QLabel#report_title, QLabel#lbl_total_orders { color: %1; }"
                          " QLabel#lbl_total_revenue { color: %2; }"
                          " QDateEdit#start_date, QDateEdit#end_date { padding: 8px; border: 1px solid #ccc; "
                          "border-radius: 4px; font-size: 12px; }"
                          " QTableView#report_table { background-color: %3; border: 1px solid #ddd; border-radius: 4px; }"
                          " QTableView#report_table QHeaderView::section { background-color: #f8f9fa; padding: 5px; "
                          "border: none; border-bottom: 1px solid #ddd; }"
                          " QTableView#report_table QHeaderView::section:horizontal { font-size: %4pt; font-weight: bold; }")
               .arg(looks::colour(COLORS.text_dark), looks::colour(COLORS.btn_cash), looks::colour(COLORS.card_bg))
               .arg(FONTS.sizes.body)
           + button.arg(QStringLiteral("btn_generate"), looks::colour(COLORS.btn_primary), looks::colour(COLORS.btn_secondary),
                        QStringLiteral("#e55a2b"))
           + button.arg(QStringLiteral("btn_download"), looks::colour(COLORS.btn_cash), looks::colour(COLORS.btn_secondary),
                        QStringLiteral("#27ae60"))
           + QStringLiteral(" QPushButton#btn_download:disabled { background-color: #95a5a6; }");
}

// Makes a label whose object name ties it to the style sheet: "report_title" picks up the rule for
// QLabel#report_title. An empty name, as the date captions have, matches none of the named label
// rules.
QLabel *plain_label(const QString &text, const QString &name, const QFont &font, QWidget *parent)
{
    auto *label = text_label(text, parent); // the currency symbol is stored text
    label->setObjectName(name);
    label->setFont(font);
    return label;
}

} // namespace

ReportsScreen::ReportsScreen(QWidget *parent) : QWidget(parent) { setup_ui(); }

// Reads through to the model, so the table and the CSV file cannot show different rows. The model
// is made in setup_ui(), which the constructor runs, so it exists before a caller can ask.
const std::vector<ReportRow> &ReportsScreen::current_data() const { return model_->rows(); }

// Adds a caption and its date field to the row, in that order, and returns the field. The caller
// sets the object name afterwards; without it the QDateEdit rules of the page's sheet do not
// apply.
QDateEdit *ReportsScreen::date_field(const QString &label_text, const QDate &date, QLayout *row)
{
    QLabel *label = plain_label(label_text, QString(), main_font(FONTS.sizes.body, true), this);
    auto *field = new QDateEdit(date, this);
    field->setCalendarPopup(true);
    field->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The caption without its colon: "Start Date:" is announced as "Start Date". A caption passed
    // in must therefore end with one character that can be dropped.
    field->setAccessibleName(label_text.chopped(1));
    label->setBuddy(field);
    row->addWidget(label);
    row->addWidget(field);
    return field;
}

void ReportsScreen::setup_ui()
{
    setStyleSheet(page_style());
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    layout->setContentsMargins(20, 20, 20, 20);

    layout->addWidget(plain_label(QStringLiteral("Sales Report"), QStringLiteral("report_title"),
                                  main_font(FONTS.sizes.h1, true), this));
    shift_panel = new ShiftPanel(this);
    layout->addWidget(shift_panel);

    auto *controls = new QHBoxLayout();
    controls->setSpacing(15);
    const QDate today = QDate::currentDate();
    // The first range offered reaches back from today by the longest span the report allows, so
    // the page opens on the widest period.
    start_date = date_field(QStringLiteral("Start Date:"), today.addDays(-SalesReport::kMaxSpanDays), controls);
    start_date->setObjectName(QStringLiteral("start_date"));
    end_date = date_field(QStringLiteral("End Date:"), today, controls);
    end_date->setObjectName(QStringLiteral("end_date"));
    btn_generate = new QPushButton(QStringLiteral("Generate Report"), this);
    btn_generate->setObjectName(QStringLiteral("btn_generate"));
    btn_generate->setCursor(Qt::PointingHandCursor);
    connect(btn_generate, &QPushButton::clicked, this, &ReportsScreen::generate_report);
    controls->addWidget(btn_generate);
    btn_download = new QPushButton(QStringLiteral("Download CSV"), this);
    btn_download->setObjectName(QStringLiteral("btn_download"));
    btn_download->setCursor(Qt::PointingHandCursor);
    // Nothing has been generated yet, so there is nothing to save; generate_report() switches the
    // button on once a report has rows.
    btn_download->setEnabled(false);
    connect(btn_download, &QPushButton::clicked, this, &ReportsScreen::download_report);
    controls->addWidget(btn_download);
    controls->addStretch();
    layout->addLayout(controls);

    // The default symbol stands in when the store cannot be read. The failure is reported and the
    // page is still built in full, with zero totals in the default currency.
    QString currency = kDefaultCurrencySymbol;
    try {
        currency = get_currency_symbol();
    } catch (const DatabaseError &error) {
        show_database_error(this, error);
    }
    auto *summary = new QHBoxLayout();
    summary->setSpacing(30);
    lbl_total_orders = plain_label(SalesReport::orders_label(0), QStringLiteral("lbl_total_orders"),
                                   main_font(FONTS.sizes.h2, true), this);
    lbl_total_revenue = plain_label(SalesReport::revenue_label(currency, 0.0), QStringLiteral("lbl_total_revenue"),
                                    main_font(FONTS.sizes.h2, true), this);
    summary->addWidget(lbl_total_orders);
    summary->addWidget(lbl_total_revenue);
    summary->addStretch();
    layout->addLayout(summary);

    // A view over the report's own rows: a month of orders fills it without one widget
    // item per cell.
    model_ = new ReportTableModel(this);
    table = new QTableView(this);
    table->setObjectName(QStringLiteral("report_table"));
    table->setModel(model_);
    // The table is for reading only: cells cannot be edited and headers cannot be clicked to sort,
    // so the rows keep the order in which the report delivered them, which is also their order in
    // the file.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->setSortingEnabled(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setSectionsClickable(false);
    // Fixed row heights spare the view from measuring the contents of each row, which matters for
    // a long report.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setSectionsClickable(false);
    layout->addWidget(table);
}

// Replaces the report on the page, or leaves it untouched. Both reads that can fail, the rows and
// the currency symbol, come before the first change to the model, labels or button, so a
// DatabaseError leaves the previous report and its totals together.
void ReportsScreen::generate_report()
{
    const QDate start = start_date->date();
    const QDate end = end_date->date();
    // An empty text means the range is accepted; otherwise it is the reason to show, and the store
    // is not opened at all.
    const QString refusal = SalesReport::range_refusal(start, end);
    if (!refusal.isEmpty()) {
        show_message(this, QMessageBox::Warning, QStringLiteral("Invalid Range"), refusal);
        return;
    }
    try {
        SalesReportData report;
        {
            // The inner block ends the session as soon as the rows are in memory, before the
            // currency symbol is looked up and the page is updated.
            Session session = SessionLocal();
            report = SalesReport::read(session, SalesReport::period(start, end));
        }
        const QString currency = get_currency_symbol();
        // Counted before the move below, which takes the rows out of the report; asking for the
        // size afterwards would no longer give the number of orders. The revenue is a separate
        // member and is still readable then.
        const qsizetype count = qsizetype(report.rows.size());
        model_->set_report(std::move(report.rows), currency);
        lbl_total_orders->setText(SalesReport::orders_label(count));
        lbl_total_revenue->setText(SalesReport::revenue_label(currency, report.revenue));
        // A period without orders is a valid result: the table empties, the totals show zero, and
        // a button enabled by an earlier report is switched off again.
        btn_download->setEnabled(count > 0);
    } catch (const DatabaseError &error) {
        show_message(this, QMessageBox::Critical, QStringLiteral("Database Error"),
                     QStringLiteral("Failed to fetch report data: ") + error.message());
    }
}

void ReportsScreen::download_report()
{
    // The button is disabled in this case, but the slot is public and can be called without it.
    if (current_data().empty())
        return;
    // The suggested name is built from the local time, not UTC, so it agrees with the clock on the
    // wall when the report is saved late in the evening.
    const QString suggested = SalesReport::suggested_file_name(to_local_civil(Clock::now_utc()));
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Report"), suggested,
                                                      QStringLiteral("CSV Files (*.csv)"));
    // The save dialog returns an empty path when it is cancelled, which ends the download without
    // a message.
    if (path.isEmpty())
        return;
    // Written beside the chosen name and renamed onto it: a failed write leaves the name
    // as it was, never a half-written report.
    const QString failure = replace_file_contents(
        path, SalesReport::csv(current_data(), lbl_total_orders->text(), lbl_total_revenue->text()));
    // An empty text means the file was written; anything else is the reason, shown as it stands.
    if (!failure.isEmpty()) {
        show_message(this, QMessageBox::Critical, QStringLiteral("Error"),
                     QStringLiteral("Could not save file: ") + failure);
        return;
    }
    show_message(this, QMessageBox::Information, QStringLiteral("Success"),
                 QStringLiteral("Report downloaded successfully!"));
}

#include "moc_reports_screen.cpp"
