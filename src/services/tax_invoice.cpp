/*
 * Turns the stored tax settings into what a printed document needs: its kind, the supplier lines
 * in its heading and the two halves of its GST. Settings travel as one TaxInvoiceSettings value:
 * load() fills it from text rows, refusal() checks it, save() writes it back, and kind_of() and
 * heading() derive the document from it. save() checks nothing itself, so refusal() has to be
 * asked first. The composition switch outranks the tax invoice switch wherever both matter.
 */
#include "services/tax_invoice.h"

#include "database/db.h"
#include "services/catalogue.h"
#include "services/gstin.h"
#include "services/invoice_serial.h"
#include "utils/format.h"
#include "utils/settings_manager.h"

#include <QHash>

namespace tax_invoice {

namespace {

const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");
const QString kSerial = QStringLiteral("serial");
const QString kTime = QStringLiteral("time");

// A missing row arrives as an empty text and so reads as off; " TRUE " reads as on.
bool is_on(const QString &text) { return text.trimmed().compare(kTrue, Qt::CaseInsensitive) == 0; }

} // namespace

TaxInvoiceSettings load(Session &session)
{
    const QHash<QString, QString> stored = settings::read_many(
        session, {kGstinKey, kAddressLine1Key, kAddressLine2Key, kPhoneKey, kTaxInvoiceKey, kCompositionKey,
                  kNumberingKey, kInvoicePrefixKey});
    TaxInvoiceSettings values;
    values.gstin = stored.value(kGstinKey);
    values.address_line1 = stored.value(kAddressLine1Key);
    values.address_line2 = stored.value(kAddressLine2Key);
    values.phone = stored.value(kPhoneKey);
    values.tax_invoice = is_on(stored.value(kTaxInvoiceKey));
    values.composition = is_on(stored.value(kCompositionKey));
    // Unlike the switches, this match is case-sensitive: "Serial" gives time numbering, as does a
    // missing row.
    values.serial_numbers = stored.value(kNumberingKey).trimmed() == kSerial;
    // The default stands in only for a missing row; a prefix stored as empty stays empty.
    values.invoice_prefix = stored.value(kInvoicePrefixKey, kDefaultInvoicePrefix);
    return values;
}

QString refusal(const TaxInvoiceSettings &values)
{
    // A GSTIN that was typed must pass its check even while both switches are off; an empty one is
    // refused only when a document needs it.
    if (!values.gstin.trimmed().isEmpty()) {
        const QString why = gstin::refusal(values.gstin);
        if (!why.isEmpty())
            return why;
    } else if (values.tax_invoice || values.composition) {
        return values.composition ? QStringLiteral("A bill of supply needs the shop's GSTIN.")
                                  : QStringLiteral("A tax invoice needs the shop's GSTIN.");
    }
    // The prefix is checked only for serial numbering, so an unfit one can be saved while time
    // numbering is on.
    if (values.serial_numbers)
        return invoice_serial::prefix_refusal(values.invoice_prefix);
    return QString();
}

void save(Session &session, const TaxInvoiceSettings &values)
{
    settings::upsert(session, kGstinKey, values.gstin.trimmed().toUpper());
    settings::upsert(session, kAddressLine1Key, values.address_line1);
    settings::upsert(session, kAddressLine2Key, values.address_line2);
    settings::upsert(session, kPhoneKey, values.phone);
    settings::upsert(session, kTaxInvoiceKey, values.tax_invoice ? kTrue : kFalse);
    settings::upsert(session, kCompositionKey, values.composition ? kTrue : kFalse);
    settings::upsert(session, kNumberingKey, values.serial_numbers ? kSerial : kTime);
    settings::upsert(session, kInvoicePrefixKey, values.invoice_prefix);
}

ReceiptKind kind_of(const TaxInvoiceSettings &values)
{
    if (values.composition)
        return ReceiptKind::BillOfSupply;
    return values.tax_invoice ? ReceiptKind::TaxInvoice : ReceiptKind::Receipt;
}

ReceiptHeading heading(const TaxInvoiceSettings &values, double gst_percentage)
{
    ReceiptHeading heading;
    heading.kind = kind_of(values);
    heading.gst_percentage = gst_percentage;
    // A plain receipt leaves here with its rate set but without address lines or GSTIN, even if
    // those are stored.
    if (heading.kind == ReceiptKind::Receipt)
        return heading;
    for (const QString &line : {values.address_line1, values.address_line2})
        if (!line.trimmed().isEmpty())
            heading.address_lines << line.trimmed();
    if (!values.phone.trimmed().isEmpty())
        heading.address_lines << QStringLiteral("Phone: ") + values.phone.trimmed();
    heading.gstin = values.gstin.trimmed().toUpper();
    return heading;
}

ReceiptHeading read_heading(Session &session)
{
    // When the stored rate yields no percentage, kDefaultGstPercentage takes its place.
    const double percent =
        percent_from_setting(session.get<Setting>(QStringLiteral("gst_percentage"))).value_or(kDefaultGstPercentage);
    return heading(load(session), percent);
}

bool composition_scheme(Session &session) { return is_on(settings::read(session, kCompositionKey, kFalse)); }

GstSplit split_gst(double tax_amount)
{
    // From the printed figure, so that the halves add up to what the GST line shows.
    QString printed = fmt::money(tax_amount);
    // Without its point the two-decimal text is a count of paise: "0.25" becomes 25, split into 12
    // for the state and 13 for the centre. A text that does not parse gives two zero halves.
    printed.remove(QLatin1Char('.'));
    const qint64 total = fmt::parse_integer(printed).value_or(0);
    GstSplit split;
    split.sgst_paise = total / 2; // rounds toward zero: the odd paisa stays with the central tax
    split.cgst_paise = total - split.sgst_paise;
    return split;
}

QString half_rate_text(double gst_percentage) { return fmt::general(gst_percentage / 2.0); }

} // namespace tax_invoice
