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
    if (!next)
        return false;
    Session session = SessionLocal();
    // Only from the status the card showed, in one statement: an order that another
    // screen moved on or another till voided meanwhile is left as it is.
    const int changed = session.execute(QStringLiteral("UPDATE orders SET status = ? WHERE id = ? AND status = ?"),
                                        {*next, id_value(order_id), current_status});
    if (changed == 0) {
        session.rollback();
        return false;
    }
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
