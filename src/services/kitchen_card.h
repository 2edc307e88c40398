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
    };

    qint64 order_id = 0;
    QString status;     // the status the card was built with
    QString title;      // "#{invoice number}"
    QString order_type; // as stored
    std::optional<QString> table_line; // "Table: {number}" when the table exists
    std::vector<Line> lines;           // in the order the lines were stored

    // Reads the order's table, lines and their products through `session`.
    static KitchenCard build(Session &session, const Order &order);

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
