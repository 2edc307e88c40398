/*
 * Rebuilds a receipt from what the database holds for an order and prints it again, marked as a
 * reprint. The order's lines, products, payments and customer are read through the session and
 * gathered into one record, which then gets the heading and the mark before it goes to the printer
 * with the print settings loaded at that moment.
 */
#include "services/receipt_reprint.h"

#include "database/db.h"
#include "services/catalogue.h"
#include "services/checkout.h"
#include "services/tax_invoice.h"

#include <unordered_map>
#include <vector>

ReceiptRecord stored_receipt_record(Session &session, const Order &order, const QString &shop_name)
{
    const std::vector<OrderItem> lines = relations::items(session, order);
    const auto products = relations::products_of(session, lines);

    std::vector<ReceiptItem> items;
    items.reserve(lines.size());
    for (const OrderItem &line : lines) {
        // A line with no product id, or whose product was not found, still prints with its price
        // and quantity but an empty name.
        const auto found = line.product_id ? products.find(*line.product_id) : products.end();
        items.push_back(ReceiptItem::plain(found != products.end() ? found->second.name.value_or(QString()) : QString(),
                                           line.unit_price, line.quantity.value_or(0)));
    }

    Payments payments;
    for (const Payment &payment : relations::payments(session, order))
        payments.set(payment.method.value_or(QString()), payment.amount.value_or(0.0));

    ReceiptCustomer customer;
    if (const std::optional<Customer> stored = relations::customer(session, order)) {
        customer.id = stored->id;
        customer.name = customer_entry_text(*stored);
    }

    // The totals are the order's stored ones, not sums of the lines, so a line whose missing
    // quantity counts as 0 leaves them unchanged.
    const ReceiptFigures figures{order.subtotal.value_or(0.0), order.tax_amount.value_or(0.0),
                                 order.discount_amount.value_or(0.0), order.grand_total.value_or(0.0)};
    return receipt_record(order, std::move(items), figures, order.payment_status.value_or(QString()), shop_name,
                          customer, payments);
}

ReceiptOutcome reprint_receipt(Session &session, const Order &order)
{
    const QString shop_name = read_shop_name(session);
    ReceiptRecord record = stored_receipt_record(session, order, shop_name);
    record.heading = tax_invoice::read_heading(session);
    record.reprint = ReprintMark{order.status == vocab::kCancelled};
    const printing::PrintSettings printing = printing::load_print_settings(session);
    return print_receipt_file(record, shop_name, printing);
}
