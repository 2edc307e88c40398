#include "services/kitchen_card.h"

#include "database/db.h"

KitchenCard KitchenCard::build(Session &session, const Order &order)
{
    KitchenCard card;
    card.order_id = order.id;
    card.status = order.status.value_or(QString());
    card.title = QStringLiteral("#") + order.invoice_no.value_or(QString());
    card.order_type = order.order_type.value_or(QString());
    if (order.table_id) {
        // A reference to a missing table is no reference: no table line then.
        if (const std::optional<RestaurantTable> table = session.get<RestaurantTable>(*order.table_id))
            card.table_line = QStringLiteral("Table: ") + table->number.value_or(QString());
    }
    for (const OrderItem &item : relations::items(session, order)) {
        Line line;
        line.quantity = QString::number(item.quantity.value_or(0)) + QStringLiteral(" x");
        if (const std::optional<Product> product = relations::product(session, item))
            line.product_name = product->name.value_or(QString());
        if (item.notes && !item.notes->isEmpty())
            line.note = QStringLiteral("Note: ") + *item.notes;
        card.lines.push_back(std::move(line));
    }
    return card;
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
