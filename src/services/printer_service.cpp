#include "services/printer_service.h"

#include "services/gstin.h"
#include "services/receipt_page.h"
#include "services/receipt_reprint_mark.h"
#include "utils/clock.h"
#include "utils/file_replace.h"
#include "utils/format.h"
#include "utils/settings_manager.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

using Face = ReceiptPage::Face;
using Align = ReceiptPage::Align;

constexpr double kPageWidthMm = 80.0;
constexpr int kNameLength = 15; // characters of an item name that fit before the Qty column
// The supplier's address and phone lines under the shop name: 8-point lines, cut to what
// fits between the margins.
constexpr double kSupplierLineMm = 4.5;
constexpr int kSupplierLineLength = 38;

// The first `count` characters, counting a surrogate pair as one character.
QString first_characters(const QString &text, int count)
{
    int end = 0;
    for (int taken = 0; taken < count && end < text.size(); ++taken)
        end += (text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate()) ? 2 : 1;
    return text.left(end);
}

QString paid_via(const ReceiptRecord &record)
{
    QStringList methods;
    if (record.payments)
        for (const auto &[method, amount] : record.payments->entries())
            if (amount > 0)
                methods << method;
    return methods.isEmpty() ? QStringLiteral("Cash") : methods.join(QStringLiteral(", "));
}

// A line broken at spaces into pieces of at most `width` characters; a word longer than
// that is cut.
QStringList wrapped(const QString &line, int width)
{
    QStringList pieces;
    QString current;
    for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!current.isEmpty() && current.size() + 1 + word.size() > width) {
            pieces << current;
            current.clear();
        }
        current += (current.isEmpty() ? QString() : QStringLiteral(" ")) + first_characters(word, width);
    }
    if (!current.isEmpty())
        pieces << current;
    return pieces;
}

// An amount in paise as the receipt prints amounts: "12.34".
QString paise_text(qint64 paise) { return fmt::money(double(paise) / 100.0); }

// The local time of a moment, as the date line shows it.
QString date_text_of(Timestamp moment)
{
    return QDateTime::fromMSecsSinceEpoch(moment.usec / 1000, Qt::LocalTime).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

} // namespace

QString local_date_text() { return date_text_of(Clock::now_utc()); }

ReceiptItem ReceiptItem::from_product(const Product &product, std::optional<qint64> qty)
{
    ReceiptItem item;
    item.product_ = product;
    item.qty_ = qty;
    return item;
}

ReceiptItem ReceiptItem::plain(std::optional<QString> name, std::optional<double> price, std::optional<qint64> qty)
{
    ReceiptItem item;
    item.name_ = std::move(name);
    item.price_ = price;
    item.qty_ = qty;
    return item;
}

QString ReceiptItem::name() const
{
    return product_ ? product_->name.value_or(QString()) : name_.value_or(QString());
}

double ReceiptItem::unit_price() const
{
    return product_ ? product_->selling_price.value_or(0.0) : price_.value_or(0.0);
}

qint64 ReceiptItem::qty() const
{
    if (product_ && !qty_)
        throw ReceiptError(QStringLiteral("Receipt item \"%1\" has no quantity").arg(name()).toStdString());
    return qty_.value_or(1);
}

// ---- the note for the kitchen, below the items ------------------------------------------
namespace {

constexpr int kNoteLineLength = 40; // characters of Helvetica 9 across the receipt

// The note's lines as printed: "Note: " first, the operator's own line breaks kept,
// longer lines wrapped between words (a word longer than a line is cut into pieces).
QStringList kitchen_note_lines(const ReceiptRecord &record)
{
    const QString note = record.kitchen_note.value_or(QString()).trimmed();
    if (note.isEmpty())
        return {};
    QStringList out;
    const QStringList paragraphs = (QStringLiteral("Note: ") + note).split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        QString line;
        for (QString word : paragraph.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            while (word.size() > kNoteLineLength) {
                if (!line.isEmpty())
                    out << line;
                out << word.left(kNoteLineLength);
                word = word.mid(kNoteLineLength);
                line.clear();
            }
            if (!line.isEmpty() && line.size() + 1 + word.size() > kNoteLineLength) {
                out << line;
                line.clear();
            }
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

} // namespace
// ------------------------------------------------------------------------------------------

QString PrinterService::generate_receipt_pdf(const ReceiptRecord &record, const QString &shop_name,
                                             const QString &file_path)
{
    write_receipt_file(receipt_page(record, shop_name).render(), file_path);
    return file_path;
}

void PrinterService::write_receipt_file(const QByteArray &pdf, const QString &file_path)
{
    const QString failure = replace_file_contents(file_path, pdf);
    if (!failure.isEmpty())
        throw ReceiptError(failure.toStdString());
}

ReceiptPage PrinterService::receipt_page(const ReceiptRecord &record, const QString &shop_name)
{
    const std::vector<ReceiptItem> items = record.items.value_or(std::vector<ReceiptItem>{});
    double units = 0; // summed as a double: no quantities can overflow it
    for (const ReceiptItem &item : items)
        units += double(item.qty());
    const ReceiptHeading heading = record.heading.value_or(ReceiptHeading{});
    const ReceiptKind kind = heading.kind;

    // The supplier's lines of a tax invoice or bill of supply, placed before the page is
    // sized: everything below them moves down by what they take.
    std::vector<std::pair<double, QString>> supplier_lines; // offset below the shop name, text
    double header_extra = 0;
    if (kind != ReceiptKind::Receipt) {
        double offset = 0;
        for (const QString &line : heading.address_lines)
            for (const QString &piece : wrapped(line, kSupplierLineLength))
                supplier_lines.emplace_back(offset += kSupplierLineMm, piece);
        supplier_lines.emplace_back(offset += kSupplierLineMm, QStringLiteral("GSTIN: ") + heading.gstin);
        header_extra = offset + (kind == ReceiptKind::TaxInvoice ? 10.0 : 8.0);
    }
    // A tax invoice prints the taxable value and two tax lines where the receipt has one.
    const double figures_extra = kind == ReceiptKind::TaxInvoice ? 10.0 : 0.0;

    // The page grows with the units sold, but everything on it is placed from the top
    // and sits near it: a big order gets the tallest page there is, with every line
    // where it always stands and less blank paper below the last one.
    const QStringList note_lines = kitchen_note_lines(record);
    const double note_mm = note_lines.isEmpty() ? 0.0 : 5.0 * double(note_lines.size() + 1);
    ReceiptPage page(kPageWidthMm, std::min(120.0 + header_extra + figures_extra + 15.0 * units + note_mm,
                                            ReceiptPage::kMaxHeightMm));
    page.text(10, 40, Align::Centre, Face::Bold, 14, shop_name);
    double y = 18;
    // Where a reprint's "DUPLICATE" goes: in the gap above the invoice line.
    double duplicate_top = kDuplicateTopMm;
    if (kind == ReceiptKind::Receipt) {
        page.text(y, 40, Align::Centre, Face::Regular, 10, QStringLiteral("Point of Sale Receipt"));
    } else {
        for (const auto &[offset, text] : supplier_lines)
            page.text(10 + offset, 40, Align::Centre, Face::Regular, 8, text);
        y = 10 + supplier_lines.back().first + 8;
        if (kind == ReceiptKind::TaxInvoice) {
            page.text(y, 40, Align::Centre, Face::Bold, 10, QStringLiteral("TAX INVOICE"));
            duplicate_top = y + 4.5;
        } else {
            page.text(y, 40, Align::Centre, Face::Bold, 10, QStringLiteral("BILL OF SUPPLY"));
            // The declaration of Rule 49, in two lines that fit the 70 mm between the margins.
            page.text(y + 5, 40, Align::Centre, Face::Regular, 8, QStringLiteral("Composition taxable person,"));
            page.text(y + 9, 40, Align::Centre, Face::Regular, 8,
                      QStringLiteral("not eligible to collect tax on supplies"));
            duplicate_top = y + 12.5;
            y += 8;
        }
    }
    y += 8;
    page.text(y, 5, Align::Left, Face::Regular, 9, QStringLiteral("Invoice: ") + record.invoice_text());
    y += 5;
    page.text(y, 5, Align::Left, Face::Regular, 9, QStringLiteral("Date: ") + date_text_of(receipt_time(record)));
    if (kind == ReceiptKind::TaxInvoice) {
        const QString place = gstin::place_of_supply(heading.gstin);
        y += 5;
        page.text(y, 5, Align::Left, Face::Regular, 9, QStringLiteral("Place of supply: ") + place);
        y += 5;
        page.text(y, 5, Align::Left, Face::Regular, 9, QStringLiteral("Service: SAC 9963 (restaurant service)"));
    }

    // With a customer line, everything from the first rule on moves down by 8 mm.
    y += 8;
    if (!record.customer_text().isEmpty()) {
        page.text(y, 5, Align::Left, Face::Regular, 9, QStringLiteral("Customer: ") + record.customer_text());
        y += 8;
    }
    const double first_rule = y;
    page.rule(y, 5, 75);
    y += 5;
    page.text(y, 5, Align::Left, Face::Bold, 9, QStringLiteral("Item"));
    page.text(y, 50, Align::Left, Face::Bold, 9, QStringLiteral("Qty"));
    page.text(y, 65, Align::Left, Face::Bold, 9, QStringLiteral("Amt"));
    y += 5;
    page.rule(y, 5, 75);
    for (const ReceiptItem &item : items) {
        y += 5;
        const qint64 qty = item.qty();
        page.text(y, 5, Align::Left, Face::Regular, 9, first_characters(item.name(), kNameLength));
        page.text(y, 50, Align::Left, Face::Regular, 9, fmt::integer(qty));
        page.text(y, 65, Align::Left, Face::Regular, 9, fmt::money(double(qty) * item.unit_price()));
    }
    y += 5;
    page.rule(y, 5, 75);
    for (const QString &line : note_lines) {
        y += 5;
        page.text(y, 5, Align::Left, Face::Regular, 9, line);
    }
    if (!note_lines.isEmpty()) {
        y += 5;
        page.rule(y, 5, 75);
    }

    std::vector<std::pair<QString, QString>> figures{{QStringLiteral("Subtotal:"), fmt::money(record.subtotal_value())},
                                                     {QStringLiteral("Discount:"), fmt::money(record.discount_value())}};
    if (kind == ReceiptKind::Receipt) {
        figures.emplace_back(QStringLiteral("GST:"), fmt::money(record.tax_value()));
    } else if (kind == ReceiptKind::TaxInvoice) {
        const GstSplit split = tax_invoice::split_gst(record.tax_value());
        const QString half = tax_invoice::half_rate_text(heading.gst_percentage);
        figures.emplace_back(QStringLiteral("Taxable value:"),
                             fmt::money(record.subtotal_value() - record.discount_value()));
        figures.emplace_back(QStringLiteral("CGST %1%:").arg(half), paise_text(split.cgst_paise));
        figures.emplace_back(QStringLiteral("SGST %1%:").arg(half), paise_text(split.sgst_paise));
    }
    // The labels of a tax invoice are longer; they start further left to stay clear of
    // the amounts.
    const double label_x = kind == ReceiptKind::TaxInvoice ? 25 : 30;
    for (const auto &[label, value] : figures) {
        y += 5;
        page.text(y, label_x, Align::Left, Face::Regular, 9, label);
        page.text(y, 75, Align::Right, Face::Regular, 9, value);
    }
    y += 8;
    page.text(y, 25, Align::Left, Face::Bold, 11, QStringLiteral("Total:"));
    page.text(y, 75, Align::Right, Face::Bold, 11, get_currency_symbol() + fmt::money(record.grand_total_value()));
    y += 8;
    page.text(y, 40, Align::Centre, Face::Regular, 9, QStringLiteral("Paid via ") + paid_via(record));
    y += 8;
    page.text(y, 40, Align::Centre, Face::Bold, 10, QStringLiteral("Thank You!"));
    if (record.reprint)
        add_reprint_mark(page, *record.reprint, duplicate_top, first_rule, y);
    if (y > ReceiptPage::kMaxHeightMm) {
        const double without_items = y - 5.0 * double(items.size());
        const int most = int(std::floor((ReceiptPage::kMaxHeightMm - without_items) / 5.0));
        throw ReceiptError(QStringLiteral("A receipt of %1 item lines does not fit on one page; at most %2 do")
                               .arg(items.size())
                               .arg(most)
                               .toStdString());
    }

    return page;
}

void PrinterService::print_receipt(const QString &file_path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file_path).absoluteFilePath()));
}
