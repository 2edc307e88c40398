#include "services/order_service.h"

#include "database/db.h"
#include "services/invoice_number.h"
#include "services/invoice_serial.h"
#include "services/sale_stock.h"
#include "services/tax_invoice.h"
#include "utils/clock.h"
#include "utils/local_time.h"
#include "utils/settings_manager.h"

#include <exception>
#include <vector>

namespace {

// A clash on the invoice number means another till stored a sale under it meanwhile;
// the sale is tried again with the next free number, as often as this.
constexpr int kInvoiceAttempts = 50;

bool invoice_taken_now(Session &session, const QString &invoice_no) noexcept
{
    try {
        return invoice_numbers::taken(session, invoice_no);
    } catch (...) {
        return false; // the store's first failure is the one reported
    }
}

Order new_order(const QString &invoice_no, std::optional<qint64> user_id, const QString &order_type,
                std::optional<qint64> table_id, std::optional<qint64> customer_id, double subtotal,
                double tax_amount, double discount_amount, double grand_total, const Payments &payments,
                const QString &notes)
{
    Order order;
    order.invoice_no = invoice_no;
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
// cart holds it). Tracked stock goes down without a floor, by the store's own arithmetic,
// and each line records what it took.
void add_lines(Session &session, qint64 order_id, const Cart &cart)
{
    std::vector<sale_stock::Line> taken;
    for (const Cart::Item &item : cart) {
        const CartEntry &entry = item.second;
        const std::optional<Product> product = session.get<Product>(id_value(entry.product.id));
        if (!product)
            continue;
        OrderItem line;
        line.order_id = order_id;
        line.product_id = product->id;
        line.quantity = entry.qty;
        line.unit_price = product->selling_price.value_or(0.0);
        line.total_price = entry.qty * *line.unit_price;
        const OrderItem &stored = session.add(line);
        session.flush(); // the record of the stock taken names the line
        taken.push_back({stored.id, product->id, entry.qty, product->track_inventory.value_or(false)});
    }
    sale_stock::take(session, order_id, std::move(taken));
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
        const QString prefix =
            settings::read(session, tax_invoice::kInvoicePrefixKey, tax_invoice::kDefaultInvoicePrefix);
        const Timestamp now = Clock::now_utc();
        // Serial numbers come from the store's counter inside the sale's transaction, so
        // they never clash with another till's; time-based ones may, and move on.
        const bool serial =
            settings::read(session, tax_invoice::kNumberingKey, QString()).trimmed() == QLatin1String("serial");
        for (int attempt = 1;; ++attempt) {
            const QString invoice_no = serial ? invoice_serial::next(session, prefix, to_local_civil(now))
                                              : invoice_numbers::time_based(session, prefix, now.seconds(), attempt > 1);
            bool order_row_written = false;
            try {
                Order &stored = session.add(new_order(invoice_no, user_id, order_type, table_id, customer_id, subtotal,
                                                      tax_amount, discount_amount, grand_total, payments, notes));
                // The lines need the order's id; the unique invoice number is checked here.
                session.flush();
                order_row_written = true;
                add_lines(session, stored.id, cart_items);
                add_payments(session, stored.id, payments);
                session.commit();
                const Order written = stored;
                return {reread(session, written), QString()};
            } catch (const DatabaseError &) {
                session.rollback();
                // Only the order row can clash on its number. A failure after it (the
                // commit's included) is never retried: the sale may be stored already.
                if (serial || order_row_written || attempt >= kInvoiceAttempts || !invoice_taken_now(session, invoice_no))
                    throw;
                // Another till took the number: nothing of this attempt remains; choose again.
            } catch (...) {
                session.rollback();
                throw;
            }
        }
    } catch (const DatabaseError &e) {
        return {std::nullopt, e.message()};
    } catch (const std::exception &e) {
        return {std::nullopt, QString::fromUtf8(e.what())};
    } catch (...) {
        return {std::nullopt, QStringLiteral("unknown failure while storing the order")};
    }
}
