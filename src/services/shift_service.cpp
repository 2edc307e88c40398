/*
 * Runs the till's shifts from opening to closing and turns their figures into report lines. open
 * inserts a row with a marker, current finds the shift by it, and close clears it and stores the
 * figures as JSON, so a closed shift is later read from its row and not counted again. figures
 * does the counting for both close and x_report, over a period whose end is excluded.
 * shift_report_lines builds one list of lines that the CSV, the PDF and the printout share.
 */
#include "services/shift_service.h"

#include "database/db.h"
#include "services/printer_service.h"
#include "services/printing/print_dispatch.h"
#include "services/receipt_page.h"
#include "services/tender.h"
#include "utils/clock.h"
#include "utils/csv_writer.h"
#include "utils/file_replace.h"
#include "utils/format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// Stands in open_marker while a shift is open; close sets the column to NULL, which a unique
// column accepts on many rows in common SQL databases.
const QString kOpenMarker = QStringLiteral("open");

// shift_from_row reads these columns by position, so a column added or moved here must be changed
// there as well.
const QString kShiftColumns = QStringLiteral("id, opened_at, closed_at, opening_float, counted_cash, report");

// A text that cannot be read as a time gives a default Timestamp instead of an error.
Timestamp time_of(const QVariant &value)
{
    return Timestamp::from_db_text(value.toString()).value_or(Timestamp{});
}

// The figures kept with a closed shift, as they were at its close.
QJsonObject to_json(const ShiftFigures &f)
{
    // JSON numbers are doubles here, so the counts are written as doubles and cast back in
    // from_json; whole numbers up to 2^53 survive that exactly.
    QJsonArray types;
    for (const ShiftFigures::TypeTotal &t : f.by_type)
        types.append(QJsonObject{{"type", t.order_type}, {"orders", double(t.orders)}, {"net", t.net}});
    QJsonArray best;
    for (const ShiftFigures::ProductTotal &p : f.best_sellers)
        best.append(QJsonObject{{"name", p.name}, {"quantity", double(p.quantity)}});
    return QJsonObject{{"orders", double(f.orders)},
                       {"gross", f.gross},
                       {"discounts", f.discounts},
                       {"gst", f.gst},
                       {"net", f.net},
                       {"cash", f.cash},
                       {"upi", f.upi},
                       {"card", f.card},
                       {"by_type", types},
                       {"cancelled_orders", double(f.cancelled_orders)},
                       {"cancelled_value", f.cancelled_value},
                       {"best_sellers", best},
                       {"cash_sales", f.cash_sales}};
}

// The keys must match those of to_json, also for shifts closed long ago. A missing key is no
// error: it reads as 0, or as an empty list.
ShiftFigures from_json(const QJsonObject &o)
{
    ShiftFigures f;
    f.orders = qint64(o.value("orders").toDouble());
    f.gross = o.value("gross").toDouble();
    f.discounts = o.value("discounts").toDouble();
    f.gst = o.value("gst").toDouble();
    f.net = o.value("net").toDouble();
    f.cash = o.value("cash").toDouble();
    f.upi = o.value("upi").toDouble();
    f.card = o.value("card").toDouble();
    for (const QJsonValue &t : o.value("by_type").toArray())
        f.by_type.push_back({t["type"].toString(), qint64(t["orders"].toDouble()), t["net"].toDouble()});
    f.cancelled_orders = qint64(o.value("cancelled_orders").toDouble());
    f.cancelled_value = o.value("cancelled_value").toDouble();
    for (const QJsonValue &p : o.value("best_sellers").toArray())
        f.best_sellers.push_back({p["name"].toString(), qint64(p["quantity"].toDouble())});
    f.cash_sales = o.value("cash_sales").toDouble();
    return f;
}

Shift shift_from_row(const QVector<QVariant> &row)
{
    Shift shift;
    shift.id = row.value(0).toLongLong();
    shift.opened_at = time_of(row.value(1));
    // An open shift has NULL here, and closed_at then stays unset, which shift_report_lines uses
    // to leave out the "Closed" line.
    if (!row.value(2).isNull())
        shift.closed_at = time_of(row.value(2));
    shift.opening_float = row.value(3).toDouble();
    shift.counted_cash = row.value(4).toDouble();
    // Without a stored report the figures stay as constructed. A text that is not a JSON object
    // gives an empty object, and so figures of zero.
    if (!row.value(5).isNull())
        shift.figures = from_json(QJsonDocument::fromJson(row.value(5).toString().toUtf8()).object());
    return shift;
}

int type_rank(const QString &type)
{
    static const QStringList known{vocab::kDineIn, vocab::kTakeAway, vocab::kDelivery};
    const int i = int(known.indexOf(type));
    // Known types rank 0 to 2 by their place in the list. Any other type ranks 3 and so comes
    // after them.
    return i < 0 ? int(known.size()) : i;
}

// What one paid order left in the drawer. The payment dialog stores the cash as typed less
// the change; when the change was larger than the cash (a card or UPI payment above the
// amount due, the change paid out of the drawer) no cash row is stored, and the drawer
// gave out what UPI and card paid above the amount due.
double drawer_share(double grand_total, bool has_cash_row, double cash, double other)
{
    // The stored cash is already less the change, so it is what stayed in the drawer.
    if (has_cash_row)
        return cash;
    // With 500 due and 600 paid by card, 500 - 600 = -100: the drawer gave out 100. With exactly
    // 500 by card the result is 0, and min keeps a payment below the amount due from counting as
    // cash received.
    return std::min(0.0, double(tender::total_due(grand_total)) - other);
}

} // namespace

// `what` is put into the message, so "opening float" with the text "abc" gives "The opening float
// must be a number."
QString ShiftService::amount_refusal(const QString &text, const QString &what)
{
    const std::optional<double> value = fmt::parse_decimal(text);
    if (!value || !std::isfinite(*value))
        return QStringLiteral("The %1 must be a number.").arg(what);
    if (*value < 0.0)
        return QStringLiteral("The %1 cannot be negative.").arg(what);
    // The upper limit is left to the tender rules; by this point the value is known to be finite
    // and not negative.
    if (!tender::chargeable(*value))
        return QStringLiteral("The %1 is too large.").arg(what);
    return QString();
}

// A text that cannot be read gives 0.0 silently, so ask amount_refusal first.
double ShiftService::amount(const QString &text) { return fmt::parse_decimal(text).value_or(0.0); }

std::optional<Shift> ShiftService::current(Session &session)
{
    const auto rows = session.select_rows(
        QStringLiteral("SELECT %1 FROM shifts WHERE open_marker = ?").arg(kShiftColumns), {kOpenMarker});
    if (rows.empty())
        return std::nullopt;
    return shift_from_row(rows.front());
}

Shift ShiftService::open(Session &session, double opening_float)
{
    // This check gives the usual refusal before anything is written; the marker on the insert
    // settles the case of two tills at once.
    if (current(session))
        throw ShiftError("A shift is open already; close it before opening the next one.");
    // A new shift begins no earlier than the last one ended, so that no order falls into two.
    Timestamp opened = Clock::now_utc();
    // MAX still returns one row when no shift was ever closed, with NULL in it, hence the second
    // test below. If the last shift ended at 22:00:05 and this clock says 22:00:03, the new one
    // begins at 22:00:05.
    const auto last = session.select_rows(QStringLiteral("SELECT MAX(closed_at) FROM shifts"));
    if (!last.empty() && !last.front().value(0).isNull())
        opened = std::max(opened, time_of(last.front().value(0)));
    try {
        // The unique marker refuses a second open shift, also one opened by another till
        // between the check above and this insert.
        session.execute(QStringLiteral("INSERT INTO shifts (opened_at, opening_float, open_marker) VALUES (?, ?, ?)"),
                        {opened.to_db_text(), opening_float, kOpenMarker});
        session.commit();
    } catch (const DatabaseError &) {
        // The failed insert is undone before current is asked, so the query below does not run
        // inside the failed transaction.
        session.rollback();
        // An open shift found now means another till was first, which the user can understand;
        // without one the failure had another cause, and the original error is passed on.
        if (std::optional<Shift> other = current(session))
            throw ShiftError("A shift is open already; close it before opening the next one.");
        throw;
    }
    // Read back from the store, because the insert does not give the id of the new row here.
    std::optional<Shift> shift = current(session);
    if (!shift)
        throw DatabaseError("the new shift could not be read back");
    return *shift;
}

ShiftFigures ShiftService::figures(Session &session, const Timestamp &from, const Timestamp &until)
{
    ShiftFigures f;
    // Both queries below use these two bounds, with the first included and the second excluded. An
    // order timed exactly at a close therefore belongs to the next shift, never to both.
    const QString from_text = from.to_db_text(), until_text = until.to_db_text();
    // Every order of the shift with its payments summed by kind, one row per order.
    const auto orders = session.select_rows(
        QStringLiteral("SELECT o.order_type, o.status, o.payment_status, o.subtotal, o.discount_amount, o.tax_amount, "
                       "o.grand_total, "
                       "COALESCE(SUM(CASE WHEN p.method = ? THEN p.amount ELSE 0 END), 0), "
                       "COALESCE(SUM(CASE WHEN p.method = ? THEN p.amount ELSE 0 END), 0), "
                       "COALESCE(SUM(CASE WHEN p.method = ? THEN p.amount ELSE 0 END), 0), "
                       "COALESCE(SUM(CASE WHEN p.method = ? THEN 1 ELSE 0 END), 0) "
                       "FROM orders o LEFT JOIN payments p ON p.order_id = o.id "
                       "WHERE o.date_time >= ? AND o.date_time < ? "
                       "GROUP BY o.id, o.order_type, o.status, o.payment_status, o.subtotal, o.discount_amount, "
                       "o.tax_amount, o.grand_total"),
        {vocab::kCash, vocab::kUpi, vocab::kCard, vocab::kCash, from_text, until_text});
    // The LEFT JOIN keeps orders without payments, with sums of 0. Column 10 counts the cash rows,
    // because a cash sum of 0 alone does not tell whether a cash row exists. The parameters follow
    // the placeholders, which is why cash is bound a second time as the fourth.
    for (const QVector<QVariant> &row : orders) {
        const QString status = row.value(1).toString();
        const double grand_total = row.value(6).toDouble();
        // A cancelled order goes only into the two cancelled figures: skipping the rest keeps its
        // payments out of the payment totals and the drawer sum as well.
        if (status == vocab::kCancelled) {
            ++f.cancelled_orders;
            f.cancelled_value += grand_total;
            continue;
        }
        // Every order not cancelled counts in the sales figures, paid or not; only the drawer sum
        // further down looks at the payment status.
        ++f.orders;
        f.gross += row.value(3).toDouble();
        f.discounts += row.value(4).toDouble();
        f.gst += row.value(5).toDouble();
        f.net += grand_total;
        const double cash = row.value(7).toDouble(), upi = row.value(8).toDouble(), card = row.value(9).toDouble();
        f.cash += cash;
        f.upi += upi;
        f.card += card;
        const QString type = row.value(0).toString();
        auto it = std::find_if(f.by_type.begin(), f.by_type.end(),
                               [&type](const ShiftFigures::TypeTotal &t) { return t.order_type == type; });
        // A type seen for the first time enters with zeros, so that the two additions below serve
        // new and known types alike.
        if (it == f.by_type.end())
            it = f.by_type.insert(f.by_type.end(), {type, 0, 0.0});
        ++it->orders;
        it->net += grand_total;
        // Only a paid order can have given change beyond its cash. An order with 500 due, paid
        // with 300 by card and 200 in cash, adds 200 here.
        if (row.value(2).toString() == vocab::kPaid)
            f.cash_sales += drawer_share(grand_total, row.value(10).toLongLong() > 0, cash, upi + card);
        else
            f.cash_sales += cash; // a part payment left what it paid in cash
    }
    // Rows arrive in no promised order, so the known types are put in a fixed one; types of equal
    // rank stay in the order they were met.
    std::stable_sort(f.by_type.begin(), f.by_type.end(), [](const auto &a, const auto &b) {
        return type_rank(a.order_type) < type_rank(b.order_type);
    });

    // Cancelled orders are left out here too, to agree with the figures above. Grouping by product
    // id keeps two products of the same name apart; a line whose product is gone still counts,
    // under an empty name. Equal quantities are ordered by name, so ties do not change places
    // between two reports.
    const auto best = session.select_rows(
        QStringLiteral("SELECT COALESCE(pr.name, ''), SUM(i.quantity) AS sold FROM order_items i "
                       "JOIN orders o ON o.id = i.order_id LEFT JOIN products pr ON pr.id = i.product_id "
                       "WHERE o.date_time >= ? AND o.date_time < ? AND o.status <> ? "
                       "GROUP BY i.product_id, pr.name ORDER BY sold DESC, COALESCE(pr.name, '') LIMIT 10"),
        {from_text, until_text, vocab::kCancelled});
    for (const QVector<QVariant> &row : best)
        f.best_sellers.push_back({row.value(0).toString(), row.value(1).toLongLong()});
    return f;
}

ShiftFigures ShiftService::x_report(Session &session, const Shift &shift)
{
    // The end of the period is excluded, so one is added to the present time to include an order
    // stored at this very moment. The period runs to now whatever closed_at says, so this suits an
    // open shift only.
    return figures(session, shift.opened_at, Timestamp{Clock::now_utc().usec + 1});
}

Shift ShiftService::close(Session &session, qint64 shift_id, double counted_cash)
{
    try {
        // No other till stores a sale from here to the commit, so every sale timed before
        // the close time is in the figures read below. Then the shift is claimed: a
        // second till closing it at once finds it closed.
        session.hold_other_writers();
        const int claimed = session.execute(
            QStringLiteral("UPDATE shifts SET open_marker = NULL WHERE id = ? AND open_marker = ?"),
            {id_value(shift_id), kOpenMarker});
        // The update matches only while the marker is still set, so 0 rows means the shift was
        // closed before or the id is unknown. Nothing has been counted or written at this point.
        if (claimed != 1) {
            session.rollback();
            throw ShiftError("This shift was closed already, on this till or another one.");
        }
        // Read again inside the transaction, so the close depends on the stored opening time and
        // float and not on a copy held by the caller.
        const auto stored = session.select_rows(
            QStringLiteral("SELECT opened_at, opening_float FROM shifts WHERE id = ?"), {id_value(shift_id)});
        if (stored.empty())
            throw DatabaseError("the shift to close could not be read");
        Shift probe;
        probe.opened_at = time_of(stored.front().value(0));
        probe.opening_float = stored.front().value(1).toDouble();
        // The opening time can lie ahead of this clock, since open may take it from the last
        // close. The later of the two keeps the end from falling before the start; when they are
        // equal the period is empty and all figures are 0.
        const Timestamp closed_at = std::max(Clock::now_utc(), probe.opened_at);
        const ShiftFigures f = figures(session, probe.opened_at, closed_at);
        // Must be set before expected_cash() is called on the probe in the update below.
        probe.figures = f;
        session.execute(QStringLiteral("UPDATE shifts SET closed_at = ?, counted_cash = ?, expected_cash = ?, "
                                       "orders_count = ?, net_total = ?, report = ? WHERE id = ?"),
                        {closed_at.to_db_text(), counted_cash, probe.expected_cash(), QVariant(qlonglong(f.orders)),
                         f.net, QString::fromUtf8(QJsonDocument(to_json(f)).toJson(QJsonDocument::Compact)),
                         id_value(shift_id)});
        session.commit();
    } catch (const ShiftError &) {
        // The rollback was already done where this error is thrown, so it is only passed on.
        throw;
    } catch (...) {
        // This also undoes the cleared marker, so after a failed close the shift is still open and
        // can be closed again.
        session.rollback();
        throw;
    }
    // Read only after the commit: an error from here on does not mean that the shift is still
    // open.
    const auto rows = session.select_rows(QStringLiteral("SELECT %1 FROM shifts WHERE id = ?").arg(kShiftColumns),
                                          {id_value(shift_id)});
    if (rows.empty())
        throw DatabaseError("the closed shift could not be read back");
    return shift_from_row(rows.front());
}

// The newest close comes first, and the id settles shifts closed at the same moment. Each carries
// the figures stored at its close, so orders changed later do not alter them.
std::vector<Shift> ShiftService::closed(Session &session, int limit)
{
    std::vector<Shift> out;
    for (const QVector<QVariant> &row : session.select_rows(
             QStringLiteral("SELECT %1 FROM shifts WHERE closed_at IS NOT NULL ORDER BY closed_at DESC, id DESC LIMIT %2")
                 .arg(kShiftColumns)
                 .arg(limit)))
        out.push_back(shift_from_row(row));
    return out;
}

// `f` is passed apart from the shift, so fresh figures of an open shift and stored ones of a
// closed shift take the same path. `closing` adds the counted cash, which has no meaning before
// the drawer is counted; the "Closed" line depends on closed_at instead.
std::vector<ReportLine> shift_report_lines(const Shift &shift, const ShiftFigures &f, bool closing,
                                           const QString &currency)
{
    const auto money = [&currency](double v) { return currency + fmt::money(v); };
    const auto when = [](const Timestamp &t) { return fmt::format_timestamp(t, fmt::kReportDateFormat); };
    std::vector<ReportLine> lines;
    lines.push_back({QStringLiteral("Opened"), when(shift.opened_at)});
    if (shift.closed_at)
        lines.push_back({QStringLiteral("Closed"), when(*shift.closed_at)});
    // The third field marks a heading: shift_report_page sets it bold with more space above, and
    // its empty value prints nothing on the right.
    lines.push_back({QStringLiteral("Sales"), QString(), true});
    lines.push_back({QStringLiteral("Orders"), fmt::integer(f.orders)});
    lines.push_back({QStringLiteral("Gross"), money(f.gross)});
    lines.push_back({QStringLiteral("Discounts"), money(f.discounts)});
    lines.push_back({QStringLiteral("GST"), money(f.gst)});
    lines.push_back({QStringLiteral("Net"), money(f.net)});
    lines.push_back({QStringLiteral("Payments"), QString(), true});
    lines.push_back({vocab::kCash, money(f.cash)});
    lines.push_back({vocab::kUpi, money(f.upi)});
    lines.push_back({vocab::kCard, money(f.card)});
    lines.push_back({QStringLiteral("Order types"), QString(), true});
    for (const ShiftFigures::TypeTotal &t : f.by_type)
        lines.push_back({QStringLiteral("%1 (%2)").arg(t.order_type).arg(t.orders), money(t.net)});
    lines.push_back({QStringLiteral("Cancelled"), QString(), true});
    lines.push_back({QStringLiteral("Cancelled orders"), fmt::integer(f.cancelled_orders)});
    lines.push_back({QStringLiteral("Cancelled value"), money(f.cancelled_value)});
    lines.push_back({QStringLiteral("Best sellers"), QString(), true});
    for (const ShiftFigures::ProductTotal &p : f.best_sellers)
        lines.push_back({p.name, fmt::integer(p.quantity)});
    lines.push_back({QStringLiteral("Cash drawer"), QString(), true});
    lines.push_back({QStringLiteral("Opening float"), money(shift.opening_float)});
    lines.push_back({QStringLiteral("Cash sales"), money(f.cash_sales)});
    // Worked out from `f`, so it agrees with the "Cash sales" line above also when the shift
    // carries no figures of its own.
    const double expected = shift.opening_float + f.cash_sales;
    lines.push_back({QStringLiteral("Expected cash"), money(expected)});
    if (closing) {
        lines.push_back({QStringLiteral("Counted cash"), money(shift.counted_cash)});
        // With a float of 1000 and cash sales of 2500, 3500 is expected; a count of 3480 gives
        // -20, shown as "Difference (Short)" with 20.00. The sign is dropped because the word in
        // the label already says it.
        const double difference = shift.counted_cash - expected;
        // Within half a paisa the drawer is right.
        const QString verdict = std::abs(difference) < 0.005 ? QStringLiteral("Even")
                                : difference > 0              ? QStringLiteral("Over")
                                                              : QStringLiteral("Short");
        lines.push_back({QStringLiteral("Difference (%1)").arg(verdict), money(std::abs(difference))});
    }
    return lines;
}

// Every line becomes two fields, so a heading is a label with an empty second field.
QByteArray shift_report_csv(const std::vector<ReportLine> &lines)
{
    QString text;
    for (const ReportLine &line : lines)
        text += csv::record({line.label, line.value});
    return csv::kUtf8Bom + text.toUtf8();
}

ReceiptPage shift_report_page(const QString &title, const std::vector<ReportLine> &lines)
{
    using Align = ReceiptPage::Align;
    using Face = ReceiptPage::Face;
    // Allows 5 mm a line and 60 mm besides, up to the page limit: 30 lines make 210 mm. A heading
    // takes 7 mm, and the 2 mm more for each of the report's six headings come out of those 60,
    // which also hold the title and the closing rule.
    ReceiptPage page(80.0, std::min(40.0 + 5.0 * double(lines.size()) + 20.0, ReceiptPage::kMaxHeightMm));
    page.text(10, 40, Align::Centre, Face::Bold, 14, title);
    double y = 18;
    page.rule(y, 5, 75);
    for (const ReportLine &line : lines) {
        // y moves before the text is drawn, so the first line stands clear of the rule at 18.
        y += line.heading ? 7 : 5;
        page.text(y, 5, Align::Left, line.heading ? Face::Bold : Face::Regular, 9, line.label);
        if (!line.value.isEmpty())
            page.text(y, 75, Align::Right, Face::Regular, 9, line.value);
    }
    page.rule(y + 4, 5, 75);
    return page;
}

QString write_shift_report_pdf(const QString &title, const std::vector<ReportLine> &lines, const QString &path)
{
    PrinterService::write_receipt_file(shift_report_page(title, lines).render(), path);
    return path;
}

printing::PrintReport print_shift_report(Session &session, const QString &title, const std::vector<ReportLine> &lines,
                                         const QString &path)
{
    const printing::PrintSettings settings = printing::load_print_settings(session);
    const ReceiptPage page = shift_report_page(title, lines);
    // Rendered once, so the file and the print requests hold the same bytes.
    const QByteArray pdf = page.render();
    // Written before anything is sent, because the fallback below opens the file by its path.
    PrinterService::write_receipt_file(pdf, path);
    // Like a receipt: on the till roll when a receipt printer is named, never with the
    // drawer, else in the viewer.
    const printing::PrintReport report = printing::deliver(printing::receipt_requests(settings, page, pdf, title, false));
    // The returned report still says that the receipt printer did not print, even when the
    // fallback is used, so the caller can tell the user.
    if (!report.receipt_printed)
        PrinterService::print_receipt(path);
    return report;
}
