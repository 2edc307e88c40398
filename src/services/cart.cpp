/*
 * Keeps the order's lines and its payments in plain vectors searched from the front, which
 * preserves insertion order at the cost of a scan per lookup. The totals are not stored with the
 * cart: they are worked out from its current lines on each call, so they must be computed again
 * after a change.
 */
#include "services/cart.h"

#include "utils/format.h"

#include <algorithm>

const CartEntry *Cart::find(qint64 product_id) const
{
    for (const Item &item : items_)
        if (item.first == product_id)
            return &item.second;
    return nullptr;
}

CartEntry *Cart::find(qint64 product_id)
{
    for (Item &item : items_)
        if (item.first == product_id)
            return &item.second;
    return nullptr;
}

// The returned reference, like a pointer from find(), must not be kept across a later insert or
// remove, because the vector may move its items.
CartEntry &Cart::insert(qint64 product_id, CartEntry entry)
{
    if (CartEntry *existing = find(product_id)) {
        *existing = std::move(entry);
        return *existing;
    }
    items_.emplace_back(product_id, std::move(entry));
    return items_.back().second;
}

bool Cart::remove(qint64 product_id)
{
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const Item &i) { return i.first == product_id; });
    if (it == items_.end())
        return false;
    items_.erase(it);
    return true;
}

Payments Payments::of(double cash, double upi, double card)
{
    Payments p;
    p.set(QStringLiteral("Cash"), cash);
    p.set(QStringLiteral("UPI"), upi);
    p.set(QStringLiteral("Card"), card);
    return p;
}

void Payments::set(const QString &method, double amount)
{
    for (auto &entry : entries_) {
        if (entry.first == method) {
            entry.second = amount;
            return;
        }
    }
    entries_.emplace_back(method, amount);
}

std::optional<double> Payments::amount(const QString &method) const
{
    for (const auto &entry : entries_)
        if (entry.first == method)
            return entry.second;
    return std::nullopt;
}

CartTotals compute_cart_totals(const Cart &cart, const QString &discount_text, double gst_percentage)
{
    CartTotals t;
    // A product without a price adds nothing. Two items at 100 with a discount of 10 and GST of 5
    // give subtotal 200, discount 20, tax 9 on the remaining 180, and grand total 189.
    for (const Cart::Item &item : cart)
        t.subtotal += item.second.product.selling_price.value_or(0.0) * item.second.qty;
    // The percent is not limited to 0 to 100 here; checkout_refusal() rejects values outside that
    // range.
    t.discount_percent = fmt::parse_decimal(discount_text).value_or(0.0);
    t.discount = t.subtotal * (t.discount_percent / 100.0);
    const double after_discount = t.subtotal - t.discount;
    t.tax = after_discount * (gst_percentage / 100.0);
    t.grand_total = after_discount + t.tax;
    return t;
}
