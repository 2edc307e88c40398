#include "services/order_void_service.h"

#include "database/db.h"
#include "services/sale_stock.h"

bool OrderVoidService::can_cancel(const Order &order) { return order.status.value_or(QString()) != vocab::kCancelled; }

QString OrderVoidService::confirmation_text(const QString &invoice_no)
{
    return QStringLiteral("Cancel order %1? Its tracked stock is put back.").arg(invoice_no);
}

OrderVoidService::Result OrderVoidService::cancel_order(qint64 order_id)
{
    Session session = SessionLocal();
    // The status changes first and only from another value: this write opens the
    // transaction, so what the sale took is read under it, and a second void of the same
    // order (another till, a stale sheet, one racing this one) finds nothing to do.
    const int changed = session.execute(
        QStringLiteral("UPDATE orders SET status = ? WHERE id = ? AND (status IS NULL OR status <> ?)"),
        {vocab::kCancelled, order_id, vocab::kCancelled});
    if (changed == 0) {
        session.rollback();
        return session.get<Order>(order_id) ? Result::AlreadyCancelled : Result::NotFound;
    }

    sale_stock::put_back(session, order_id);
    session.commit();
    return Result::Cancelled;
}
