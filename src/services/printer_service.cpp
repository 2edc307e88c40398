#include "services/printer_service.h"

#include "services/receipt_page.h"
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

QString local_date_text()
{
    const qint64 ms = Clock::now_utc().usec / 1000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

} // namespace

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
    const std::vector<ReceiptItem> items = record.items.value_or(std::vector<ReceiptItem>{});
    double units = 0; // summed as a double: no quantities can overflow it
    for (const ReceiptItem &item : items)
        units += double(item.qty());

    // The page grows with the units sold, but everything on it is placed from the top
    // and sits near it: a big order gets the tallest page there is, with every line
    // where it always stands and less blank paper below the last one.
    const QStringList note_lines = kitchen_note_lines(record);
    const double note_mm = note_lines.isEmpty() ? 0.0 : 5.0 * double(note_lines.size() + 1);
    ReceiptPage page(kPageWidthMm, std::min(120.0 + 15.0 * units + note_mm, ReceiptPage::kMaxHeightMm));
    page.text(10, 40, Align::Centre, Face::Bold, 14, shop_name);
    page.text(18, 40, Align::Centre, Face::Regular, 10, QStringLiteral("Point of Sale Receipt"));
    page.text(26, 5, Align::Left, Face::Regular, 9, QStringLiteral("Invoice: ") + record.invoice_text());
    page.text(31, 5, Align::Left, Face::Regular, 9, QStringLiteral("Date: ") + local_date_text());

    // With a customer line, everything from the first rule on moves down by 8 mm.
    double y = 39;
    if (!record.customer_text().isEmpty()) {
        page.text(y, 5, Align::Left, Face::Regular, 9, QStringLiteral("Customer: ") + record.customer_text());
        y += 8;
    }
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

    const std::pair<const char *, double> figures[] = {
        {"Subtotal:", record.subtotal_value()}, {"Discount:", record.discount_value()}, {"GST:", record.tax_value()}};
    for (const auto &[label, value] : figures) {
        y += 5;
        page.text(y, 30, Align::Left, Face::Regular, 9, QLatin1String(label));
        page.text(y, 75, Align::Right, Face::Regular, 9, fmt::money(value));
    }
    y += 8;
    page.text(y, 25, Align::Left, Face::Bold, 11, QStringLiteral("Total:"));
    page.text(y, 75, Align::Right, Face::Bold, 11, get_currency_symbol() + fmt::money(record.grand_total_value()));
    y += 8;
    page.text(y, 40, Align::Centre, Face::Regular, 9, QStringLiteral("Paid via ") + paid_via(record));
    y += 8;
    page.text(y, 40, Align::Centre, Face::Bold, 10, QStringLiteral("Thank You!"));
    if (y > ReceiptPage::kMaxHeightMm) {
        const double without_items = y - 5.0 * double(items.size());
        const int most = int(std::floor((ReceiptPage::kMaxHeightMm - without_items) / 5.0));
        throw ReceiptError(QStringLiteral("A receipt of %1 item lines does not fit on one page; at most %2 do")
                               .arg(items.size())
                               .arg(most)
                               .toStdString());
    }

    const QString failure = replace_file_contents(file_path, page.render());
    if (!failure.isEmpty())
        throw ReceiptError(failure.toStdString());
    return file_path;
}

void PrinterService::print_receipt(const QString &file_path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file_path).absoluteFilePath()));
}
