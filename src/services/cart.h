#pragma once

#include "database/models.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

// One line of the cart: the product as read when the line was created, and a quantity.
struct CartEntry
{
    Product product;
    int qty = 1;
};

// The current order: product id -> entry, kept in insertion order. At most one entry per
// product; a product removed and added again goes to the end.
class Cart
{
public:
    using Item = std::pair<qint64, CartEntry>;

    bool contains(qint64 product_id) const { return find(product_id) != nullptr; }
    const CartEntry *find(qint64 product_id) const;
    CartEntry *find(qint64 product_id);
    // Appends a new entry; an existing entry of that product is replaced in place.
    CartEntry &insert(qint64 product_id, CartEntry entry);
    bool remove(qint64 product_id);
    void clear() { items_.clear(); }

    bool empty() const { return items_.empty(); }
    int size() const { return static_cast<int>(items_.size()); }
    std::vector<Item>::const_iterator begin() const { return items_.begin(); }
    std::vector<Item>::const_iterator end() const { return items_.end(); }

private:
    std::vector<Item> items_;
};

// Method name -> amount, in the order the methods were first set ("Cash", "UPI", "Card"
// for the payment dialog's map). An empty map means no payment was given.
class Payments
{
public:
    static Payments of(double cash, double upi, double card);

    void set(const QString &method, double amount);
    std::optional<double> amount(const QString &method) const;
    bool empty() const { return entries_.empty(); }
    const std::vector<std::pair<QString, double>> &entries() const { return entries_; }

private:
    std::vector<std::pair<QString, double>> entries_;
};

// The figures of the totals panel, all in double precision, nothing rounded.
struct CartTotals
{
    double subtotal = 0.0;
    double discount_percent = 0.0;
    double discount = 0.0;
    double tax = 0.0;
    double grand_total = 0.0;
};

// Subtotal = sum of price x quantity in cart order; discount = subtotal x percent / 100
// (a discount text that is not a number counts as 0); tax = (subtotal - discount) x
// GST / 100; grand total = subtotal - discount + tax.
CartTotals compute_cart_totals(const Cart &cart, const QString &discount_text, double gst_percentage);
