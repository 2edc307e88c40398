#pragma once

#include "database/models.h"
#include "services/cart.h"
#include "services/printer_service.h"
#include "services/printing/print_dispatch.h"

#include <QString>

#include <optional>
#include <vector>

class Session;

// The rules of completing a sale that do not need a screen.

// Why checkout stops before the payment is taken.
struct CheckoutRefusal
{
    QString title;
    QString text;
};

// None when the sale may go to payment. An empty cart is refused; so is a discount
// outside 0 to 100 percent or a negative grand total, which would store a sale that
// pays the customer, and a grand total too large to be charged in whole units.
std::optional<CheckoutRefusal> checkout_refusal(const Cart &cart, const CartTotals &totals);

// "receipt_{invoice}.pdf", without a folder: it lands in the working directory. A slash
// of the invoice (serials have two) becomes "-".
QString receipt_file_name(const QString &invoice_no);

// The shop name the receipt is headed with; "Tavolix POS" when the setting is missing.
QString read_shop_name(Session &session);
inline const QString kDefaultShopName = QStringLiteral("Tavolix POS");

// The chosen customer as the receipt names it.
struct ReceiptCustomer
{
    std::optional<qint64> id;
    QString name; // the chooser's text for a stored customer, empty for a walk-in
};

// The money figures a receipt prints.
struct ReceiptFigures
{
    double subtotal = 0.0;
    double tax = 0.0;
    double discount = 0.0;
    double grand_total = 0.0;
};

// The receipt record of a stored order: its invoice, time and type, the given figures,
// items, payment status and payments, headed by the shop name, naming the customer.
ReceiptRecord receipt_record(const Order &order, std::vector<ReceiptItem> items, const ReceiptFigures &figures,
                             const QString &payment_status, const QString &shop_name,
                             const ReceiptCustomer &customer, const Payments &payments);

// The receipt record of a sale just stored: the order's invoice, time and type, the
// cart's figures as computed for checkout (the grand total not rounded), one plain item
// per cart entry in cart order, and the confirmed payments.
ReceiptRecord build_receipt_record(const Order &order, const Cart &cart, const CartTotals &totals,
                                   const QString &shop_name, const ReceiptCustomer &customer,
                                   const Payments &payments);

// Writes the record's receipt as "receipt_{invoice}.pdf" in the working directory, sends
// it to the receipt printer of `printing` (with the drawer pulse when `cash_sale`) in one
// hand-over with the `tickets` of the sale, and hands it to the desktop's viewer when no
// printer took it. Returns the file's path and what the operator is told of the
// printers; throws ReceiptError (or the failure of any other step) when the receipt
// cannot be made, and then hands nothing over.
struct ReceiptOutcome
{
    QString path;
    printing::PrintReport report;
};
ReceiptOutcome print_receipt_file(const ReceiptRecord &record, const QString &shop_name,
                                  const printing::PrintSettings &printing = {}, bool cash_sale = false,
                                  std::vector<printing::PrintRequest> tickets = {});

// Whether the sale took cash: the drawer opens only then.
bool paid_in_cash(const Payments &payments);
