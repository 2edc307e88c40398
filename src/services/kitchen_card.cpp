/*
 * Turns stored orders into the cards a kitchen screen shows, and answers how a card looks, which
 * action it offers and how long it has waited. Tables, items, products and stations are read once
 * for the whole batch, then joined in memory order by order. Without a station a card holds the
 * whole order with the progress of each station's part; with one it is cut down to that station's
 * lines, or left out.
 */
#include "services/kitchen_card.h"

#include "database/db.h"
#include "services/kitchen_stations.h"

#include <algorithm>
#include <set>

// Taking front() relies on a card for the order, which holds while the station is empty: an order
// is skipped just when a station is named.
KitchenCard KitchenCard::build(Session &session, const Order &order) { return build_all(session, {order}).front(); }

std::vector<KitchenCard> KitchenCard::build_all(Session &session, const std::vector<Order> &orders, const QString &station)
{
    std::vector<qint64> order_ids;
    std::vector<qint64> table_ids;
    for (const Order &order : orders) {
        order_ids.push_back(order.id);
        if (order.table_id)
            table_ids.push_back(*order.table_id);
    }
    const auto tables = relations::tables_by_id(session, table_ids);
    const auto items = relations::items_of(session, order_ids);
    // Product ids are known only once the items are loaded, so this read has to come after theirs.
    std::vector<qint64> product_ids;
    for (const auto &entry : items)
        for (const OrderItem &item : entry.second)
            if (item.product_id)
                product_ids.push_back(*item.product_id);
    const auto products = relations::products_by_id(session, product_ids);
    const auto stations = KitchenStations::stations_by_category(session);
    // Without any station set, nothing more is read: everything works as it always has.
    const auto finished = stations.empty() ? std::unordered_map<qint64, std::vector<QString>>{}
                                           : KitchenStations::finished_parts(session, order_ids);

    std::vector<KitchenCard> cards;
    cards.reserve(orders.size());
    for (const Order &order : orders) {
        KitchenCard card;
        card.order_id = order.id;
        card.status = order.status.value_or(QString());
        card.title = QStringLiteral("#") + order.invoice_no.value_or(QString());
        card.order_type = order.order_type.value_or(QString());
        if (order.table_id) {
            // A reference to a missing table is no reference: no table line then.
            const auto table = tables.find(*order.table_id);
            if (table != tables.end())
                card.table_line = QStringLiteral("Table: ") + table->second.number.value_or(QString());
        }
        const auto lines = items.find(order.id);
        if (lines != items.end()) {
            for (const OrderItem &item : lines->second) {
                Line line;
                line.quantity = QString::number(item.quantity.value_or(0)) + QStringLiteral(" x");
                // A line whose product is gone still appears with its quantity and note, but
                // without a name. Its station stays empty as well, as it does for a category that
                // has none.
                if (item.product_id) {
                    const auto product = products.find(*item.product_id);
                    if (product != products.end()) {
                        line.product_name = product->second.name.value_or(QString());
                        if (product->second.category_id) {
                            const auto named = stations.find(*product->second.category_id);
                            if (named != stations.end())
                                line.station = named->second;
                        }
                    }
                }
                if (item.notes && !item.notes->isEmpty())
                    line.note = QStringLiteral("Note: ") + *item.notes;
                card.lines.push_back(std::move(line));
            }
        }
        // Collected from all the lines before any are removed. The set drops duplicates and sorts,
        // so the parts below come out in name order.
        std::set<QString> order_stations;
        for (const Line &line : card.lines)
            if (!line.station.isEmpty())
                order_stations.insert(line.station);
        const auto done = finished.find(order.id);
        const auto is_done = [&](const QString &name) {
            return done != finished.end() && std::find(done->second.begin(), done->second.end(), name) != done->second.end();
        };
        if (!station.isEmpty()) {
            // A station sees only its own lines, and the order only until its part is done.
            if (!order_stations.count(station) || is_done(station))
                continue;
            // remove_if keeps the remaining lines in their order on the order.
            card.lines.erase(std::remove_if(card.lines.begin(), card.lines.end(),
                                            [&](const Line &line) { return line.station != station; }),
                             card.lines.end());
        } else {
            // Lines without a station add no part, so an order made up of such lines has an empty
            // list.
            for (const QString &name : order_stations)
                card.parts.push_back({name, is_done(name)});
        }
        // Trimming is just the test for a blank note; the stored text is shown as it was typed.
        if (order.notes && !order.notes->trimmed().isEmpty())
            card.order_note = *order.notes;
        card.paid_at = order.date_time.value_or(Timestamp{});
        cards.push_back(std::move(card));
    }
    return cards;
}

QString KitchenCard::border_color() const
{
    // Any status other than preparing, including a missing one, gets the grey border.
    return status == vocab::kPreparing ? QStringLiteral("#FF8C00") : QStringLiteral("#E0E0E0");
}

KitchenCard::BadgeColors KitchenCard::badge_colors() const
{
    if (order_type == vocab::kTakeAway)
        return {QStringLiteral("#FEF9E7"), QStringLiteral("#F1C40F")};
    if (order_type == vocab::kDelivery)
        return {QStringLiteral("#F5EEF8"), QStringLiteral("#9B59B6")};
    // The fallback for every other order type, an empty one included.
    return {QStringLiteral("#E8F8F5"), QStringLiteral("#1ABC9C")};
}

std::optional<QString> KitchenCard::action_text() const
{
    if (status == vocab::kNew)
        return QStringLiteral("Start Preparing");
    if (status == vocab::kPreparing)
        return QStringLiteral("Mark Ready");
    // No value means that this status offers no further step.
    return std::nullopt;
}

QString KitchenCard::Part::text() const
{
    // Passing both texts in one arg() call replaces them in a single pass, so a "%2" inside a
    // station name stays as it is.
    return QStringLiteral("%1: %2").arg(station, ready ? vocab::kReady : vocab::kPreparing);
}

QString KitchenCard::age_text(Timestamp now) const
{
    // Whole minutes, rounded down: 119 seconds read "1 min". A payment time ahead of `now` shows 0
    // instead of a negative age.
    const qint64 minutes = std::max<qint64>(0, (now.usec - paid_at.usec) / (60 * qint64(1000000)));
    return QStringLiteral("%1 min").arg(minutes);
}

KitchenCard::Age KitchenCard::age(Timestamp now, int warn_minutes, int late_minutes) const
{
    const qint64 minutes = (now.usec - paid_at.usec) / (60 * qint64(1000000));
    // The late limit is tested first, because an order past it is normally past the warning limit
    // too. With limits of 10 and 20, 25 minutes is Late, 15 is Warn and 9 is Fresh.
    if (minutes >= late_minutes)
        return Age::Late;
    if (minutes >= warn_minutes)
        return Age::Warn;
    return Age::Fresh;
}

QString KitchenCard::wrappable(const QString &text)
{
    // A label breaks lines only between words; a zero-width space every so many letters
    // of a long word gives it places to break without showing anything.
    constexpr int kLongestRun = 20;
    QString out;
    // At most one extra character is added per 20 letters, so this reservation covers the whole
    // result.
    out.reserve(text.size() + text.size() / kLongestRun);
    int run = 0;
    for (const QChar c : text) {
        // Any whitespace starts the count afresh, so text made of short words comes back
        // unchanged.
        run = c.isSpace() ? 0 : run + 1;
        // The break goes in before the 21st letter, which then counts as the first of the next
        // run. A word of 45 letters is split after 20 and 40, and one of exactly 20 is left whole.
        if (run > kLongestRun) {
            out += QChar(0x200B);
            run = 1;
        }
        out += c;
    }
    return out;
}
