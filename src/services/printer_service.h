#pragma once

#include "database/models.h"
#include "services/cart.h"
#include "services/tax_invoice.h"
#include "services/receipt_page.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

// One line of a receipt, in one of its two forms: the product form takes the name and
// price of a product record and needs a quantity; the plain form has a name (empty when
// absent), a price (0 when absent) and a quantity (1 when absent).
class ReceiptItem
{
public:
    static ReceiptItem from_product(const Product &product, std::optional<qint64> qty);
    static ReceiptItem plain(std::optional<QString> name, std::optional<double> price, std::optional<qint64> qty);

    bool is_product_form() const { return product_.has_value(); }
    QString name() const;
    double unit_price() const;
    // Throws ReceiptError for a product-form item without a quantity.
    qint64 qty() const;

private:
    std::optional<Product> product_;
    std::optional<QString> name_;
    std::optional<double> price_;
    std::optional<qint64> qty_;
};

// What marks a receipt printed again for a stored order: "DUPLICATE" under the heading,
// the order's own time (the record's date_time) on the date line instead of the time of
// printing, and, for an order that was voided, "CANCELLED" across the page.
struct ReprintMark
{
    bool cancelled = false;
};

// What checkout hands to the receipt. An absent key is an empty optional; the readers
// below apply the defaults and the precedence of the two spellings of discount and tax.
struct ReceiptRecord
{
    std::optional<QString> invoice_no;
    std::optional<QString> customer_name;
    std::optional<std::vector<ReceiptItem>> items;
    std::optional<double> subtotal;
    std::optional<double> discount_amount; // read before "discount"
    std::optional<double> discount;
    std::optional<double> tax_amount;      // read before "tax"
    std::optional<double> tax;
    std::optional<double> grand_total;
    std::optional<Payments> payments;
    // Carried for the caller's own use; the generator ignores them.
    std::optional<Timestamp> date_time;
    std::optional<QString> order_type;
    std::optional<QString> payment_status;
    std::optional<QString> shop_name;
    std::optional<qint64> customer_id;
    // A tax invoice or bill of supply when set (and not of the plain kind): the
    // supplier's lines under the shop name, and the tax lines it asks for.
    std::optional<ReceiptHeading> heading;
    // Set on a reprint only; a sale's own receipt carries none.
    std::optional<ReprintMark> reprint;
    // The operator's note for the kitchen, printed below the items when not blank.
    std::optional<QString> kitchen_note;

    QString invoice_text() const { return invoice_no.value_or(QString()); }
    QString customer_text() const { return customer_name.value_or(QString()); }
    double subtotal_value() const { return subtotal.value_or(0.0); }
    double discount_value() const { return discount_amount ? *discount_amount : discount.value_or(0.0); }
    double tax_value() const { return tax_amount ? *tax_amount : tax.value_or(0.0); }
    double grand_total_value() const { return grand_total.value_or(0.0); }
};

class ReceiptError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The local time a receipt or kitchen ticket is printed at: "05/09/2026 14:07".
QString local_date_text();

// Writes the till-roll receipt PDF and hands it to the desktop's viewer.
class PrinterService
{
public:
    PrinterService() = delete;

    // Writes the one-page receipt at file_path (relative to the working directory),
    // replacing an existing file only with a complete new one. Returns the path.
    // Throws ReceiptError with the system's reason when it cannot be written, and when
    // its item lines are too many for the tallest page (about a thousand).
    static QString generate_receipt_pdf(const ReceiptRecord &record, const QString &shop_name,
                                        const QString &file_path = QStringLiteral("receipt.pdf"));

    // The receipt's one layout: every text and rule of the page, which draws both the PDF
    // and the printer's picture. Throws ReceiptError as generate_receipt_pdf does.
    static ReceiptPage receipt_page(const ReceiptRecord &record, const QString &shop_name);

    // Writes a made PDF at file_path as generate_receipt_pdf does.
    static void write_receipt_file(const QByteArray &pdf, const QString &file_path);

    // Opens the file with the desktop's default viewer; the outcome is not checked.
    static void print_receipt(const QString &file_path);
};
