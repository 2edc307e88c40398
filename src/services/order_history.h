#pragma once

#include "database/models.h"

#include <QString>
#include <QStringList>

#include <vector>

class Session;

// The order history's reads and texts: the newest stored orders and how each of them
// reads in the list.
class OrderHistory
{
public:
    OrderHistory() = delete;

    static constexpr int kListLimit = 100;

    struct Row
    {
        qint64 order_id = 0;
        QString invoice_no;
        QString date;
        QString order_type;
        QString status;
        QString payment_status;
        QString total;

        bool operator==(const Row &other) const
        {
            return order_id == other.order_id && invoice_no == other.invoice_no && date == other.date &&
                   order_type == other.order_type && status == other.status &&
                   payment_status == other.payment_status && total == other.total;
        }
    };

    // How many rows at the top of `next` are new when the rows after them read exactly as
    // the first rows of `shown` (the orders stored since the last load push the others
    // down); next.size() when no such rows line up.
    static size_t rows_added_on_top(const std::vector<Row> &shown, const std::vector<Row> &next);

    // At most `limit` orders, the newest (by `date_time`) first, in one query.
    static std::vector<Order> newest_orders(Session &session, int limit = kListLimit);

    // "Invoice No", "Date", "Type", "Status", "Payment", "Total ({currency})", "Action".
    static QStringList headers(const QString &currency);
    static Row row(const Order &order, const QString &currency);

    // The stored UTC time as stored, "05 Sep 2026, 02:05 PM"; empty when there is none.
    static QString date_text(const Order &order);
    // "{currency}{amount}" with two decimals, no grouping.
    static QString amount_text(const QString &currency, double amount);
};
