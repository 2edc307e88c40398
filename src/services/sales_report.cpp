/*
 * Turns a pair of dates into a sales report and the report into a CSV file. range_refusal checks
 * the dates and period makes the text bounds from them; read then runs one query and fills rows
 * and revenue in the same pass. The label functions and csv share the same lead texts, so the
 * figures in the file are cut out of the labels as shown. Stored times are handled as text where
 * their form allows it, and parsed only otherwise.
 */
#include "services/sales_report.h"

#include "database/db.h"
#include "database/models.h"
#include "database/store_backend.h"
#include "utils/csv_writer.h"
#include "utils/format.h"

#include <initializer_list>
#include <optional>
#include <utility>

namespace {

// The bound of a period: midnight of a day, in the stored form without a fraction, so
// that a stored time with or without one compares as the time it is.
QString midnight_text(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

bool digits_at(QByteArrayView text, std::initializer_list<int> positions)
{
    // at() is not guarded here, so the caller must have checked the length first, as
    // usual_form_date_text does.
    for (int i : positions)
        if (text.at(i) < '0' || text.at(i) > '9')
            return false;
    return true;
}

int number_at(QByteArrayView text, int from, int length)
{
    // Builds the number digit by digit: "2026" goes 2, 20, 202, 2026. It relies on digits_at
    // having accepted these positions.
    int value = 0;
    for (int i = from; i < from + length; ++i)
        value = value * 10 + (text.at(i) - '0');
    return value;
}

// The part of a stored time in its usual form ("2026-03-04 20:30:00.000000") that the
// report shows; none when the text has another form.
std::optional<QString> usual_form_date_text(QByteArrayView stored)
{
    // The size is tested first, since every position read after it needs all 26 bytes to exist.
    if (stored.size() != 26 || stored.at(4) != '-' || stored.at(7) != '-' || stored.at(10) != ' '
        || stored.at(13) != ':' || stored.at(16) != ':' || stored.at(19) != '.')
        return std::nullopt;
    if (!digits_at(stored, {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 22, 23, 24, 25}))
        return std::nullopt;
    // Digits in the right places can still be no time, such as month 13 or hour 24; those go to
    // the general parser instead of being shown as they stand.
    if (!QDate::isValid(number_at(stored, 0, 4), number_at(stored, 5, 2), number_at(stored, 8, 2))
        || number_at(stored, 11, 2) > 23 || number_at(stored, 14, 2) > 59 || number_at(stored, 17, 2) > 59)
        return std::nullopt;
    // The first 16 characters end at the minute, so "2026-03-04 20:30:59.000000" shows as
    // "2026-03-04 20:30": seconds are cut off, not rounded.
    return QString::fromLatin1(stored.data(), 16);
}

QString date_text_of(QByteArrayView stored)
{
    if (std::optional<QString> usual = usual_form_date_text(stored))
        return *usual;
    // The slower way for times in another form; a text that is no time at all leaves the date cell
    // empty, and its order stays in the report.
    const std::optional<Timestamp> time = Timestamp::from_db_text(QString::fromUtf8(stored));
    return time ? fmt::format_timestamp(*time, fmt::kReportDateFormat) : QString();
}

// The order types and statuses repeat on every row: each distinct text is made once and
// shared by the rows that hold it (a month of orders then costs no text per row for them).
class SharedTexts
{
public:
    QString get(QByteArrayView bytes)
    {
        for (const auto &[key, text] : texts_)
            if (key == bytes)
                return text;
        QString text = QString::fromUtf8(bytes);
        // From the 33rd distinct text on, a text is made but not kept, so the linear search above
        // stays short whatever the column holds.
        if (texts_.size() < kMaxShared)
            texts_.emplace_back(bytes.toByteArray(), text);
        return text;
    }

private:
    static constexpr size_t kMaxShared = 32;
    std::vector<std::pair<QByteArray, QString>> texts_;
};

QString summary_value(const QString &label_text, const QString &lead)
{
    // "Total Orders: 2" gives "2"; a label that does not begin with the lead goes into the file
    // whole.
    return label_text.startsWith(lead) ? label_text.mid(lead.size()) : label_text;
}

} // namespace

QString SalesReport::range_refusal(const QDate &start, const QDate &end)
{
    // A start after the end gives a negative number of days, which passes this test and is caught
    // by the next. From 2026-03-01 to 2026-03-31 is 30 days and accepted; to 2026-04-01 is 31 and
    // refused.
    if (start.daysTo(end) > kMaxSpanDays)
        return QStringLiteral("Date range cannot exceed 30 days to optimize performance.");
    if (start > end)
        return QStringLiteral("Start date must be before or equal to end date.");
    return QString();
}

SalesReport::Period SalesReport::period(const QDate &start, const QDate &end)
{
    // Adding a day to the end date makes the excluded bound: an end of 2026-03-31 gives
    // "2026-04-01 00:00:00", so the whole last day is inside.
    return {midnight_text(start), midnight_text(end.addDays(1))};
}

QString ReportRow::total() const { return fmt::money(grand_total); }

bool SalesReport::adds_to_revenue(const QString &status, const QString &payment_status)
{
    return status != vocab::kCancelled && (payment_status == vocab::kPaid || payment_status == vocab::kPartiallyPaid);
}

SalesReportData SalesReport::read(Session &session, const Period &period)
{
    // Ties of the same moment: the later stored first, as in the order history.
    static const QString sql = QStringLiteral(
        "SELECT date_time, invoice_no, order_type, status, payment_status, grand_total FROM orders "
        "WHERE date_time >= ? AND date_time < ? ORDER BY date_time DESC, id DESC");
    SalesReportData report;
    SharedTexts shared;
    session.for_each_row(sql, {period.from, period.until}, [&](const StoreRow &q) {
        // Read once for both the row and the revenue sum, so the two use the same number. The
        // column numbers here follow the SELECT list.
        const double grand_total = q.real(5);
        ReportRow row{date_text_of(q.text_view(0)), QString::fromUtf8(q.text_view(1)), shared.get(q.text_view(2)),
                      shared.get(q.text_view(3)), shared.get(q.text_view(4)), grand_total};
        if (adds_to_revenue(row.status, row.payment_status))
            report.revenue += grand_total;
        // The row is moved away here, so the revenue test above has to read its statuses first.
        report.rows.push_back(std::move(row));
    });
    return report;
}

QString SalesReport::date_text(const QString &stored) { return date_text_of(stored.toUtf8()); }

const QString &SalesReport::orders_label_lead()
{
    static const QString lead = QStringLiteral("Total Orders: ");
    return lead;
}

const QString &SalesReport::revenue_label_lead()
{
    static const QString lead = QStringLiteral("Total Revenue: ");
    return lead;
}

QString SalesReport::orders_label(qsizetype count) { return orders_label_lead() + QString::number(count); }

QString SalesReport::revenue_label(const QString &currency, double revenue)
{
    return revenue_label_lead() + currency + fmt::money(revenue);
}

const QStringList &SalesReport::headers()
{
    static const QStringList names{QStringLiteral("Date"),   QStringLiteral("Invoice No"), QStringLiteral("Order Type"),
                                   QStringLiteral("Status"), QStringLiteral("Payment"),    QStringLiteral("Total")};
    return names;
}

QByteArray SalesReport::csv(const std::vector<ReportRow> &rows, const QString &orders_label_text,
                            const QString &revenue_label_text)
{
    // The fields of each record stand in the order of headers(); a column added there needs its
    // field here too.
    QString text = csv::record(headers());
    for (const ReportRow &row : rows)
        text += csv::record({row.date, row.invoice_no, row.order_type, row.status, row.payment_status, row.total()});
    text += QStringLiteral("\r\n");
    const QString empty;
    text += csv::record({empty, empty, empty, empty, QStringLiteral("Total Orders:"),
                         summary_value(orders_label_text, orders_label_lead())});
    text += csv::record({empty, empty, empty, empty, QStringLiteral("Total Revenue:"),
                         summary_value(revenue_label_text, revenue_label_lead())});
    // The byte-order mark lets spreadsheet programs recognise UTF-8, without which a currency
    // symbol such as "₹" may be shown wrongly.
    return csv::kUtf8Bom + text.toUtf8();
}

QString SalesReport::suggested_file_name(const CivilTime &local)
{
    return QStringLiteral("sales_report_%1.csv").arg(fmt::format_civil(local, "%Y%m%d_%H%M%S"));
}
