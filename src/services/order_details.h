#pragma once

#include "database/models.h"

#include <QString>

#include <vector>

class Session;

// The texts of the read-only order details sheet, all taken from stored values: no sum
// is computed again.
struct OrderDetails
{
    struct Line
    {
        QString description; // "{quantity} x {product name}"
        QString amount;      // "{currency}{total price}"
    };

    QString title; // "Invoice: {invoice number}"
    // "Date: ...", then "Customer: {name} ({mobile})" (or "Customer: {name}" without a
    // mobile number) when the order's customer exists, "Type: ...", "Status: ...".
    QString info;
    std::vector<Line> lines; // in the order the lines were stored
    QString kitchen_note;    // "Note for the kitchen: ..." when the order has a note; else empty
    QString summary;         // "Subtotal: ...\nDiscount: ...\nTax: ..."
    QString grand_total;     // "Grand Total: ..."

    // Reads the order's customer, lines and their products through `session`.
    static OrderDetails build(Session &session, const Order &order, const QString &currency);
};
