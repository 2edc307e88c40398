#pragma once

#include "database/models.h"
#include "services/cart.h"

#include <QString>

#include <optional>
#include <utility>

// Stores one completed sale (order, lines, payments, stock decrease and its record) in one
// transaction.
class OrderService
{
public:
    OrderService() = delete;

    // (stored order, empty) on success; (none, the store's message) on failure. Never
    // throws; nothing of a failed sale remains in the store. The invoice number follows
    // invoice_numbers::time_based: when another till stores a sale under the chosen
    // number first, the whole sale is tried again under the next free one.
    static std::pair<std::optional<Order>, QString> create_order(
        std::optional<qint64> user_id, const QString &order_type, std::optional<qint64> table_id,
        std::optional<qint64> customer_id, const Cart &cart_items, double subtotal, double tax_amount,
        double discount_amount, double grand_total, const Payments &payments, const QString &notes = QString());
};
