#pragma once

#include "database/models.h"

#include <QString>

#include <optional>
#include <vector>

// Stored orders for the order history and kitchen tests, written with a session of
// their own at chosen moments (the seeded menu and tables provide products and tables).

struct LineSpec
{
    QString product_name;
    qint64 quantity = 1;
    double total_price = 0.0;
    std::optional<QString> notes;
};

struct OrderSpec
{
    QString invoice_no;
    Timestamp at;
    QString order_type = vocab::kTakeAway;
    std::optional<QString> status; // "Preparing" for "Dine In", "New" otherwise
    QString payment_status = vocab::kPaid;
    double subtotal = 0.0;
    double discount_amount = 0.0;
    double tax_amount = 0.0;
    double grand_total = 0.0;
    std::optional<qint64> customer_id;
    std::optional<qint64> table_id;
    std::vector<LineSpec> lines;
    std::optional<QString> notes; // the note for the kitchen
};

// 14:05:00 UTC on 5 Sep 2026 plus `minutes` minutes.
Timestamp utc_at(int year, int month, int day, int hour, int minute, int second = 0);
Timestamp minutes_after_base(int minutes);

Order store_order(const OrderSpec &spec);
qint64 store_customer(const QString &name, const std::optional<QString> &mobile);
qint64 store_customer(const QString &name, const std::optional<QString> &mobile, const std::optional<QString> &email,
                      const std::optional<QString> &address, qint64 loyalty_points);
void delete_customer(qint64 id);
qint64 table_id_of(const QString &number);
std::optional<Order> stored_order(qint64 id);
