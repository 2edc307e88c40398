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
        QString station;            // the station of its product's category; empty: none

        bool operator==(const Line &other) const
        {
            return quantity == other.quantity && product_name == other.product_name && note == other.note &&
                   station == other.station;
        }
    };

    // One station's part of the order, as the whole-kitchen view shows it.
    struct Part
    {
        QString station;
        bool ready = false;

        bool operator==(const Part &other) const { return station == other.station && ready == other.ready; }
        QString text() const; // "Bar: Ready" / "Bar: Preparing"
    };

    // How long ago an order was paid, and how late that is.
    enum class Age { Fresh, Warn, Late };

    qint64 order_id = 0;
    QString status;     // the status the card was built with
    QString title;      // "#{invoice number}"
    QString order_type; // as stored
    std::optional<QString> table_line; // "Table: {number}" when the table exists
    std::vector<Line> lines;           // in the order the lines were stored; at a station only its own
    std::optional<QString> order_note; // the operator's note for the kitchen, when not blank
    std::vector<Part> parts;           // the stations with lines in the order, by name; none without stations
    Timestamp paid_at;                 // when the order was stored (shown as its age, not compared)

    // Reads the order's table, lines and their products through `session`.
    static KitchenCard build(Session &session, const Order &order);
    // The cards of many orders, in their order: the tables, lines and products of all of
    // them are read at once, in a fixed number of statements. With a `station`, only the
    // orders with lines of that station whose part is not finished, with only those lines.
    static std::vector<KitchenCard> build_all(Session &session, const std::vector<Order> &orders,
                                              const QString &station = QString());

    // "4 min": the whole minutes since the order was paid (never below 0).
    QString age_text(Timestamp now) const;
    // Late from `late_minutes` on, else a warning from `warn_minutes` on.
    Age age(Timestamp now, int warn_minutes, int late_minutes) const;
    // A note as shown on a card: the same text, with a break allowed inside words too long
    // for the card's width.
    static QString wrappable(const QString &text);

    // Same texts and status: a card built from one shows exactly what the other would.
    bool operator==(const KitchenCard &other) const
    {
        return order_id == other.order_id && status == other.status && title == other.title &&
               order_type == other.order_type && table_line == other.table_line && lines == other.lines &&
               order_note == other.order_note && parts == other.parts;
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
