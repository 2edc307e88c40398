#include "services/kitchen_card.h"

#include "database/db.h"

KitchenCard KitchenCard::build(Session &session, const Order &order) { return build_all(session, {order}).front(); }

std::vector<KitchenCard> KitchenCard::build_all(Session &session, const std::vector<Order> &orders)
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
    std::vector<qint64> product_ids;
    for (const auto &entry : items)
        for (const OrderItem &item : entry.second)
            if (item.product_id)
                product_ids.push_back(*item.product_id);
    const auto products = relations::products_by_id(session, product_ids);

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
                if (item.product_id) {
                    const auto product = products.find(*item.product_id);
                    if (product != products.end())
                        line.product_name = product->second.name.value_or(QString());
                }
                if (item.notes && !item.notes->isEmpty())
                    line.note = QStringLiteral("Note: ") + *item.notes;
                card.lines.push_back(std::move(line));
            }
        }
        cards.push_back(std::move(card));
    }
    return cards;
}

QString KitchenCard::border_color() const
{
    return status == vocab::kPreparing ? QStringLiteral("#FF8C00") : QStringLiteral("#E0E0E0");
}

KitchenCard::BadgeColors KitchenCard::badge_colors() const
{
    if (order_type == vocab::kTakeAway)
        return {QStringLiteral("#FEF9E7"), QStringLiteral("#F1C40F")};
    if (order_type == vocab::kDelivery)
        return {QStringLiteral("#F5EEF8"), QStringLiteral("#9B59B6")};
    return {QStringLiteral("#E8F8F5"), QStringLiteral("#1ABC9C")};
}

std::optional<QString> KitchenCard::action_text() const
{
    if (status == vocab::kNew)
        return QStringLiteral("Start Preparing");
    if (status == vocab::kPreparing)
        return QStringLiteral("Mark Ready");
    return std::nullopt;
}
