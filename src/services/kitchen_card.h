#pragma once

#include "database/models.h"

#include <QString>

#include <optional>
#include <vector>

class Session;

// What one order card of the kitchen display shows, read as stored at one load. The
// card remembers only the order's key and the status it was built with.
struct KitchenCard
{
    struct Line
    {
        QString quantity;           // "2 x"
        QString product_name;       // empty when the product row is gone
        std::optional<QString> note; // "Note: ..." when the line has a non-empty note

        bool operator==(const Line &other) const
        {
            return quantity == other.quantity && product_name == other.product_name && note == other.note;
        }
    };

    qint64 order_id = 0;
    QString status;     // the status the card was built with
    QString title;      // "#{invoice number}"
    QString order_type; // as stored
    std::optional<QString> table_line; // "Table: {number}" when the table exists
    std::vector<Line> lines;           // in the order the lines were stored

    // Reads the order's table, lines and their products through `session`.
    static KitchenCard build(Session &session, const Order &order);
    // The cards of many orders, in their order: the tables, lines and products of all of
    // them are read at once, in a fixed number of statements.
    static std::vector<KitchenCard> build_all(Session &session, const std::vector<Order> &orders);

    // Same texts and status: a card built from one shows exactly what the other would.
    bool operator==(const KitchenCard &other) const
    {
        return order_id == other.order_id && status == other.status && title == other.title &&
               order_type == other.order_type && table_line == other.table_line && lines == other.lines;
    }

    // The card's look by status and order type.
    QString border_color() const;                // #FF8C00 while "Preparing", #E0E0E0 otherwise
    struct BadgeColors
    {
        QString background;
        QString text;
    };
    BadgeColors badge_colors() const;            // yellow, purple or (any other type) teal
    std::optional<QString> action_text() const;  // "Start Preparing" / "Mark Ready"
};
