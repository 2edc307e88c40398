#include "services/order_void_service.h"

#include "database/db.h"

#include <map>

bool OrderVoidService::can_cancel(const Order &order) { return order.status.value_or(QString()) != vocab::kCancelled; }

QString OrderVoidService::confirmation_text(const QString &invoice_no)
{
    return QStringLiteral("Cancel order %1? Its tracked stock is put back.").arg(invoice_no);
}

OrderVoidService::Result OrderVoidService::cancel_order(qint64 order_id)
{
    Session session = SessionLocal();
    // The status changes first and only from another value: this write opens the
    // transaction, so the lines and stock below are read under it, and a second void
    // of the same order (another window, a stale sheet) finds nothing to do.
    const int changed = session.execute(
        QStringLiteral("UPDATE orders SET status = ? WHERE id = ? AND (status IS NULL OR status <> ?)"),
        {vocab::kCancelled, order_id, vocab::kCancelled});
    if (changed == 0) {
        session.rollback();
        return session.get<Order>(order_id) ? Result::AlreadyCancelled : Result::NotFound;
    }

    std::map<qint64, qint64> returned; // product id -> units of the order's lines
    for (const OrderItem &item : session.query<OrderItem>().where(QStringLiteral("order_id"), order_id).all())
        if (item.product_id)
            returned[*item.product_id] += item.quantity.value_or(0);
    if (!returned.empty()) {
        QVector<QVariant> ids;
        for (const auto &entry : returned)
            ids << entry.first;
        // A product deleted since the sale has nothing to get back.
        for (Product product : session.query<Product>()
                                   .where_in(QStringLiteral("id"), ids)
                                   .where(QStringLiteral("track_inventory"), true)
                                   .all()) {
            product.current_stock = product.current_stock.value_or(0.0) + double(returned[product.id]);
            session.update(product, {QStringLiteral("current_stock")});
        }
    }
    session.commit();
    return Result::Cancelled;
}
