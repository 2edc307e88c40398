#include "services/kitchen_service.h"

#include "database/db.h"
#include "services/kitchen_stations.h"

std::optional<QString> KitchenService::next_status(const QString &current_status)
{
    if (current_status == vocab::kNew)
        return vocab::kPreparing;
    if (current_status == vocab::kPreparing)
        return vocab::kReady;
    return std::nullopt;
}

bool KitchenService::advance_order_status(qint64 order_id, const QString &current_status)
{
    const std::optional<QString> next = next_status(current_status);
    Session session = SessionLocal();
    std::optional<Order> order = session.get<Order>(order_id);
    // A card built before its order was voided must not bring the order back.
    if (!order || !next || order->status.value_or(QString()) == vocab::kCancelled)
        return false;
    order->status = *next;
    session.update(*order, {QStringLiteral("status")});
    if (*next == vocab::kReady)
        KitchenStations::record_ready(session, order_id);
    session.commit();
    return true;
}

std::vector<Order> KitchenService::open_orders(Session &session)
{
    // The key breaks ties between orders stored in the same microsecond, so the cards
    // never swap places between two loads.
    return session.query<Order>()
        .where_in(QStringLiteral("status"), {vocab::kNew, vocab::kPreparing})
        .order_by(QStringLiteral("date_time"))
        .order_by(QStringLiteral("id"))
        .all();
}
