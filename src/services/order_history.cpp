/*
 * Reads the newest orders and turns each into display text, with columns that have no value shown
 * as empty or zero. The date and amount helpers used by row() also serve OrderDetails. Two loads
 * of finished rows can then be compared to find what was added on top.
 */
#include "services/order_history.h"

#include "database/db.h"
#include "utils/format.h"

#include <algorithm>

std::vector<Order> OrderHistory::newest_orders(Session &session, int limit)
{
    // The key breaks ties between orders of the same moment: the later stored first.
    return session.query<Order>()
        .order_by(QStringLiteral("date_time"), true)
        .order_by(QStringLiteral("id"), true)
        .limit(limit)
        .all();
}

QStringList OrderHistory::headers(const QString &currency)
{
    return {QStringLiteral("Invoice No"), QStringLiteral("Date"),    QStringLiteral("Type"),
            QStringLiteral("Status"),     QStringLiteral("Payment"), QStringLiteral("Total (%1)").arg(currency),
            QStringLiteral("Action")};
}

OrderHistory::Row OrderHistory::row(const Order &order, const QString &currency)
{
    Row r;
    r.order_id = order.id;
    r.invoice_no = order.invoice_no.value_or(QString());
    r.date = date_text(order);
    r.order_type = order.order_type.value_or(QString());
    r.status = order.status.value_or(QString());
    r.payment_status = order.payment_status.value_or(QString());
    r.total = amount_text(currency, order.grand_total.value_or(0.0));
    return r;
}

QString OrderHistory::date_text(const Order &order)
{
    return order.date_time ? fmt::format_timestamp(*order.date_time, fmt::kOrderDateFormat) : QString();
}

QString OrderHistory::amount_text(const QString &currency, double amount) { return currency + fmt::money(amount); }

// Tries the smallest shift first. With A B C shown and X A B next, shift 0 fails at X against A,
// and shift 1 matches A B, so the result is 1. If A's status had changed too, no shift would match
// and the result would be 3.
size_t OrderHistory::rows_added_on_top(const std::vector<Row> &shown, const std::vector<Row> &next)
{
    for (size_t added = 0; added < next.size(); ++added) {
        const size_t kept = next.size() - added;
        // std::equal gets no end for `shown`, so the size test must come first to keep it from
        // reading past the last row.
        if (kept <= shown.size() && std::equal(next.begin() + static_cast<std::ptrdiff_t>(added), next.end(), shown.begin()))
            return added;
    }
    return next.size();
}
