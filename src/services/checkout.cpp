/*
 * Takes a cart from the check before payment to a printed receipt. checkout_refusal() decides
 * whether the totals may be charged, build_receipt_record() turns the cart and the stored order
 * into a record, and print_receipt_file() renders that record once, writes it to disk and hands it
 * to the printers. The order must already carry its invoice number when the record is built, since
 * the receipt's file name is derived from the record.
 */
#include "services/checkout.h"

#include "database/db.h"
#include "services/tender.h"
#include "utils/settings_manager.h"

#include <cmath>
#include <iterator>
#include <vector>

// Returns the first reason that applies, so each test may rely on the ones before it.
std::optional<CheckoutRefusal> checkout_refusal(const Cart &cart, const CartTotals &totals)
{
    if (cart.empty())
        return CheckoutRefusal{QStringLiteral("Empty Cart"), QStringLiteral("Please add items to the cart first.")};
    // Written so that a percent that is not a number (NaN) is refused too.
    if (!(totals.discount_percent >= 0.0 && totals.discount_percent <= 100.0))
        return CheckoutRefusal{QStringLiteral("Invalid Input"),
                               QStringLiteral("Discount must be between 0 and 100 percent.")};
    // Infinity would pass the sign test below, so it is caught here, together with NaN.
    if (!std::isfinite(totals.grand_total))
        return CheckoutRefusal{QStringLiteral("Invalid Input"), QStringLiteral("The total is not a valid amount.")};
    if (!(totals.grand_total >= 0.0))
        return CheckoutRefusal{QStringLiteral("Invalid Input"), QStringLiteral("The total cannot be negative.")};
    if (!tender::chargeable(totals.grand_total))
        return CheckoutRefusal{QStringLiteral("Invalid Input"), QStringLiteral("The total is too large to be charged.")};
    return std::nullopt;
}

QString receipt_file_name(const QString &invoice_no)
{
    // A serial such as INV/26-27/000123 names one file in the working directory, not a
    // path into folders.
    QString name = invoice_no;
    // Both kinds of slash become dashes, so INV/26-27/000123 gives receipt_INV-26-27-000123.pdf.
    name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    return QStringLiteral("receipt_%1.pdf").arg(name);
}

QString read_shop_name(Session &session)
{
    return settings::read(session, QStringLiteral("restaurant_name"), kDefaultShopName);
}

ReceiptRecord receipt_record(const Order &order, std::vector<ReceiptItem> items, const ReceiptFigures &figures,
                             const QString &payment_status, const QString &shop_name,
                             const ReceiptCustomer &customer, const Payments &payments)
{
    ReceiptRecord record;
    record.invoice_no = order.invoice_no.value_or(QString());
    record.date_time = order.date_time;
    record.order_type = order.order_type;
    record.payment_status = payment_status;
    record.subtotal = figures.subtotal;
    record.tax = figures.tax;
    record.discount = figures.discount;
    record.grand_total = figures.grand_total;
    record.items = std::move(items);
    record.shop_name = shop_name;
    record.customer_id = customer.id;
    // A name without a customer id is dropped, so the record never names a customer it cannot
    // refer to.
    record.customer_name = customer.id ? customer.name : QString();
    record.payments = payments;
    record.kitchen_note = order.notes;
    return record;
}

ReceiptRecord build_receipt_record(const Order &order, const Cart &cart, const CartTotals &totals,
                                   const QString &shop_name, const ReceiptCustomer &customer,
                                   const Payments &payments)
{
    std::vector<ReceiptItem> items;
    items.reserve(static_cast<size_t>(cart.size()));
    for (const Cart::Item &entry : cart)
        items.push_back(ReceiptItem::plain(entry.second.product.name, entry.second.product.selling_price,
                                           entry.second.qty));
    // The figures are matched by position, with tax before discount, whereas CartTotals declares
    // discount first; swapping two of them would still compile.
    return receipt_record(order, std::move(items), {totals.subtotal, totals.tax, totals.discount, totals.grand_total},
                          vocab::kPaid, shop_name, customer, payments);
}

ReceiptOutcome print_receipt_file(const ReceiptRecord &record, const QString &shop_name,
                                  const printing::PrintSettings &printing, bool cash_sale,
                                  std::vector<printing::PrintRequest> tickets)
{
    ReceiptOutcome outcome;
    outcome.path = receipt_file_name(record.invoice_text());
    const ReceiptPage page = PrinterService::receipt_page(record, shop_name);
    const QByteArray pdf = page.render();
    // The file is written before anything is sent to a printer, because the fallback below prints
    // from its path.
    PrinterService::write_receipt_file(pdf, outcome.path);
    std::vector<printing::PrintRequest> requests =
        printing::receipt_requests(printing, page, pdf, QStringLiteral("Receipt %1").arg(record.invoice_text()), cash_sale);
    // Kitchen or other tickets passed in follow the receipt's own requests in the same delivery;
    // their contents are moved out of the by-value parameter.
    requests.insert(requests.end(), std::make_move_iterator(tickets.begin()), std::make_move_iterator(tickets.end()));
    outcome.report = printing::deliver(requests);
    // When the delivery did not print the receipt, the saved file goes through print_receipt()
    // instead. The returned report still describes the delivery alone.
    if (!outcome.report.receipt_printed)
        PrinterService::print_receipt(outcome.path);
    return outcome;
}

bool paid_in_cash(const Payments &payments)
{
    // The amount matters as well as the name, since Payments::of() stores an entry for a method
    // even at zero. Cash 100 with UPI 400 counts as a cash sale; cash 0 with UPI 500 does not.
    for (const auto &[method, amount] : payments.entries())
        if (method == vocab::kCash && amount > 0)
            return true;
    return false;
}
