#include "services/order_service.h"

#include "database/db.h"
#include "services/invoice_serial.h"
#include "services/tax_invoice.h"
#include "utils/clock.h"
#include "utils/local_time.h"
#include "utils/settings_manager.h"

#include <exception>

namespace {


QVariant id_value(qint64 id) { return QVariant(static_cast<qlonglong>(id)); }

// The prefix row's value as it is (an empty value gives bare digits), then either the
// whole seconds since 1970 or, with serial numbering, the financial year and the next
// number of the store-side counter. Two time-numbered sales in one second collide on
// purpose: the unique index of invoice_no refuses the second.
QString invoice_number(Session &session)
{
    const QString prefix = settings::read(session, tax_invoice::kInvoicePrefixKey, tax_invoice::kDefaultInvoicePrefix);
    const Timestamp now = Clock::now_utc();
    if (settings::read(session, tax_invoice::kNumberingKey, QString()).trimmed() == QLatin1String("serial"))
        return invoice_serial::next(session, prefix, to_local_civil(now));
    return prefix + QString::number(now.seconds());
}

Order new_order(Session &session, std::optional<qint64> user_id, const QString &order_type,
                std::optional<qint64> table_id, std::optional<qint64> customer_id, double subtotal,
                double tax_amount, double discount_amount, double grand_total, const Payments &payments,
                const QString &notes)
{
    Order order;
    order.invoice_no = invoice_number(session);
    order.user_id = user_id;
    order.order_type = order_type;
    order.table_id = table_id;
    order.customer_id = customer_id;
    order.subtotal = subtotal;
    order.tax_amount = tax_amount;
    order.discount_amount = discount_amount;
    order.grand_total = grand_total;
    // Dine-in orders go to the kitchen already in preparation.
    order.status = order_type == vocab::kDineIn ? vocab::kPreparing : vocab::kNew;
    order.payment_status = payments.empty() ? vocab::kPending : vocab::kPaid;
    order.notes = notes.isNull() ? QStringLiteral("") : notes;
    return order;
}

// One line per cart entry whose product still exists, priced as stored now (not as the
// cart holds it); tracked stock goes down without a floor.
void add_lines(Session &session, qint64 order_id, const Cart &cart)
{
    for (const Cart::Item &item : cart) {
        const CartEntry &entry = item.second;
        std::optional<Product> product = session.get<Product>(id_value(entry.product.id));
        if (!product)
            continue;
        OrderItem line;
        line.order_id = order_id;
        line.product_id = product->id;
        line.quantity = entry.qty;
        line.unit_price = product->selling_price.value_or(0.0);
        line.total_price = entry.qty * *line.unit_price;
        session.add(line);
        if (product->track_inventory.value_or(false)) {
            product->current_stock = product->current_stock.value_or(0.0) - entry.qty;
            session.update(*product, {QStringLiteral("current_stock")});
        }
        // Written now, so that a later read of the same product sees this decrease.
        session.flush();
    }
}

void add_payments(Session &session, qint64 order_id, const Payments &payments)
{
    for (const auto &[method, amount] : payments.entries()) {
        if (!(amount > 0.0))
            continue;
        Payment payment;
        payment.order_id = order_id;
        payment.method = method;
        payment.amount = amount;
        session.add(payment);
    }
}

// The stored row with every default filled in. The sale is committed by now, so a
// failed re-read must not turn it into an error (the operator would ring it up again):
// the row as written carries the same values.
Order reread(Session &session, const Order &written) noexcept
{
    try {
        if (std::optional<Order> fresh = session.get<Order>(id_value(written.id)))
            return *std::move(fresh);
    } catch (...) {
    }
    return written;
}

} // namespace

std::pair<std::optional<Order>, QString> OrderService::create_order(
    std::optional<qint64> user_id, const QString &order_type, std::optional<qint64> table_id,
    std::optional<qint64> customer_id, const Cart &cart_items, double subtotal, double tax_amount,
    double discount_amount, double grand_total, const Payments &payments, const QString &notes)
{
    try {
        Session session = SessionLocal(); // closed on every way out of this block
        Order written;
        try {
            Order &stored = session.add(new_order(session, user_id, order_type, table_id, customer_id, subtotal,
                                                  tax_amount, discount_amount, grand_total, payments, notes));
            // The lines need the order's id; the unique invoice number is checked here.
            session.flush();
            add_lines(session, stored.id, cart_items);
            add_payments(session, stored.id, payments);
            session.commit();
            written = stored;
        } catch (...) {
            session.rollback();
            throw;
        }
        return {reread(session, written), QString()};
    } catch (const DatabaseError &e) {
        return {std::nullopt, e.message()};
    } catch (const std::exception &e) {
        return {std::nullopt, QString::fromUtf8(e.what())};
    } catch (...) {
        return {std::nullopt, QStringLiteral("unknown failure while storing the order")};
    }
}
