#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class Session;

// What kind of document the till prints for a sale, and the supplier's details that a
// tax invoice or a bill of supply carries.
enum class ReceiptKind
{
    Receipt,      // the shop's plain receipt
    TaxInvoice,   // a registered supplier's tax invoice with CGST and SGST
    BillOfSupply, // a composition supplier's bill, without tax
};

// The settings of the "Tax invoice" group, as texts and switches.
struct TaxInvoiceSettings
{
    QString gstin;
    QString address_line1;
    QString address_line2;
    QString phone;
    bool tax_invoice = false;
    bool composition = false;
    bool serial_numbers = false; // "serial" numbering; otherwise "time"
    QString invoice_prefix = QStringLiteral("INV-");
};

// The heading of one printed document: which kind, and the supplier lines under the name.
struct ReceiptHeading
{
    ReceiptKind kind = ReceiptKind::Receipt;
    QStringList address_lines; // the address lines and "Phone: …", those that are set
    QString gstin;
    double gst_percentage = 5.0; // the rate whose halves the CGST and SGST lines name
};

// The two halves of a sale's GST within the state, in paise; they add up to the GST as
// the receipt prints it. The central tax takes the odd paisa.
struct GstSplit
{
    qint64 cgst_paise = 0;
    qint64 sgst_paise = 0;
};

namespace tax_invoice {

inline const QString kGstinKey = QStringLiteral("gstin");
inline const QString kAddressLine1Key = QStringLiteral("shop_address_line1");
inline const QString kAddressLine2Key = QStringLiteral("shop_address_line2");
inline const QString kPhoneKey = QStringLiteral("shop_phone");
inline const QString kTaxInvoiceKey = QStringLiteral("tax_invoice");
inline const QString kCompositionKey = QStringLiteral("composition_scheme");
inline const QString kNumberingKey = QStringLiteral("invoice_numbering");
inline const QString kInvoicePrefixKey = QStringLiteral("invoice_prefix");
inline const QString kDefaultInvoicePrefix = QStringLiteral("INV-");

// The group's settings in one read; a missing row gives the default (nothing set, both
// switches off, "time" numbering, prefix "INV-").
TaxInvoiceSettings load(Session &session);

// Why the settings cannot be saved (a GSTIN that fails its check, a tax invoice or bill
// without a GSTIN, a prefix too long for serials), or an empty text.
QString refusal(const TaxInvoiceSettings &values);

// Queues the upserts of every key of the group into the session (the caller commits).
// The GSTIN is stored in capitals without surrounding spaces.
void save(Session &session, const TaxInvoiceSettings &values);

// Which document the settings ask for: the composition scheme's bill of supply before
// a tax invoice, and the plain receipt when neither is on.
ReceiptKind kind_of(const TaxInvoiceSettings &values);

// The heading of a document printed now, at the given GST rate.
ReceiptHeading heading(const TaxInvoiceSettings &values, double gst_percentage);

// The heading of a document printed now: the group's settings and the shop's GST rate
// as they are stored at this moment (a reprint prints them as they are now).
ReceiptHeading read_heading(Session &session);

// True when the composition scheme is on: the till then charges no GST.
bool composition_scheme(Session &session);

// The GST as printed (two decimals), split into its central and state halves.
GstSplit split_gst(double tax_amount);

// "2.5" for a GST of 5 percent: the rate of each half.
QString half_rate_text(double gst_percentage);

} // namespace tax_invoice
