/*
 * Turns one order record into the finished strings of the details sheet. The order's own columns
 * come from the record passed in, while the customer, the lines and their products are read
 * through the session. Dates and amounts go through OrderHistory, so they read the same as in the
 * history list. A column without a value becomes empty text or zero and does not stop the build.
 */
#include "services/order_details.h"

#include "database/db.h"
#include "services/order_history.h"

#include <QStringList>

OrderDetails OrderDetails::build(Session &session, const Order &order, const QString &currency)
{
    OrderDetails details;
    details.title = QStringLiteral("Invoice: ") + order.invoice_no.value_or(QString());

    QStringList info{QStringLiteral("Date: ") + OrderHistory::date_text(order)};
    if (const std::optional<Customer> customer = relations::customer(session, order)) {
        QString line = QStringLiteral("Customer: ") + customer->name.value_or(QString());
        // A null and an empty mobile number are treated alike, so no empty brackets follow the
        // name.
        if (customer->mobile && !customer->mobile->isEmpty())
            line += QStringLiteral(" (%1)").arg(*customer->mobile);
        info << line;
    }
    info << QStringLiteral("Type: ") + order.order_type.value_or(QString())
         << QStringLiteral("Status: ") + order.status.value_or(QString());
    details.info = info.join(QLatin1Char('\n'));

    // The lines, then the products of all of them: two reads however long the order.
    const std::vector<OrderItem> items = relations::items(session, order);
    const auto products = relations::products_of(session, items);
    for (const OrderItem &item : items) {
        // A line without a product id, or whose product was not found, is kept with an empty name:
        // a quantity of 2 then reads "2 x ".
        const auto product = item.product_id ? products.find(*item.product_id) : products.end();
        const QString name = product != products.end() ? product->second.name.value_or(QString()) : QString();
        details.lines.push_back({QStringLiteral("%1 x %2").arg(item.quantity.value_or(0)).arg(name),
                                 OrderHistory::amount_text(currency, item.total_price.value_or(0.0))});
    }

    details.summary = QStringLiteral("Subtotal: %1\nDiscount: %2\nTax: %3")
                          .arg(OrderHistory::amount_text(currency, order.subtotal.value_or(0.0)),
                               OrderHistory::amount_text(currency, order.discount_amount.value_or(0.0)),
                               OrderHistory::amount_text(currency, order.tax_amount.value_or(0.0)));
    // A note of white space alone counts as no note, which leaves kitchen_note empty.
    if (order.notes && !order.notes->trimmed().isEmpty())
        details.kitchen_note = QStringLiteral("Note for the kitchen: ") + order.notes->trimmed();
    details.grand_total = QStringLiteral("Grand Total: ") + OrderHistory::amount_text(currency, order.grand_total.value_or(0.0));
    return details;
}
