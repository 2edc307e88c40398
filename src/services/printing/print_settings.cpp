/*
 * Converts the printing settings between the text values of the settings table and typed fields.
 * Loading never rejects a value: missing or unknown text falls back to PDF, 80 mm paper or a
 * closed drawer. Storing writes the same texts that loading compares against, so both sides must
 * change together. The station printers stay one text here and are split into pairs only by
 * station_printer_map().
 */
#include "services/printing/print_settings.h"

#include "utils/settings_manager.h"

#include <QHash>

namespace printing {

namespace {
const QString kPrinterName = QStringLiteral("printer_name");
const QString kLanguage = QStringLiteral("printer_language");
const QString kPaperWidth = QStringLiteral("paper_width");
const QString kKitchenPrinter = QStringLiteral("kitchen_printer_name");
const QString kKitchenLanguage = QStringLiteral("kitchen_printer_language");
const QString kStationPrinters = QStringLiteral("station_printers");
const QString kOpenDrawer = QStringLiteral("open_cash_drawer");
const QString kEscPos = QStringLiteral("ESC/POS");
} // namespace

QString language_text(Language language) { return language == Language::EscPos ? kEscPos : QStringLiteral("PDF"); }

// The comparison is exact, including case: "esc/pos" is read as PDF.
Language language_of(const QString &text) { return text == kEscPos ? Language::EscPos : Language::Pdf; }

int paper_mm(PaperWidth paper) { return paper == PaperWidth::Mm58 ? 58 : 80; }

int paper_dots(PaperWidth paper) { return paper == PaperWidth::Mm58 ? 384 : 576; }

PrintSettings load_print_settings(Session &session)
{
    const QHash<QString, QString> stored = settings::read_many(session);
    PrintSettings values;
    // Trimming makes a name of spaces alone count as no printer, which the callers test with
    // isEmpty().
    values.receipt_printer = stored.value(kPrinterName).trimmed();
    values.receipt_language = language_of(stored.value(kLanguage));
    // Only "58" selects the narrow roll; a value such as "58 mm" gives 80 mm.
    values.paper = stored.value(kPaperWidth) == QLatin1String("58") ? PaperWidth::Mm58 : PaperWidth::Mm80;
    values.kitchen_printer = stored.value(kKitchenPrinter).trimmed();
    values.kitchen_language = language_of(stored.value(kKitchenLanguage));
    values.open_drawer = stored.value(kOpenDrawer) == QLatin1String("true");
    values.station_printers = stored.value(kStationPrinters).trimmed();
    return values;
}

void store_print_settings(Session &session, const PrintSettings &values)
{
    settings::upsert(session, kLanguage, language_text(values.receipt_language));
    settings::upsert(session, kPaperWidth, QString::number(paper_mm(values.paper)));
    settings::upsert(session, kKitchenPrinter, values.kitchen_printer);
    settings::upsert(session, kKitchenLanguage, language_text(values.kitchen_language));
    settings::upsert(session, kOpenDrawer, values.open_drawer ? QStringLiteral("true") : QStringLiteral("false"));
    settings::upsert(session, kStationPrinters, values.station_printers.trimmed());
}

QHash<QString, QString> station_printer_map(const QString &text)
{
    QHash<QString, QString> map;
    // Each piece is split at its first "=", so a queue name may contain one but a comma always
    // ends it. "Bar=Q1, Grill=, Bar=Q2" yields only Bar -> Q2: Grill has no queue, and a later
    // entry for the same station replaces the earlier one.
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString station = piece.left(equals).trimmed(), printer = piece.mid(equals + 1).trimmed();
        if (!station.isEmpty() && !printer.isEmpty())
            map.insert(station, printer);
    }
    return map;
}

} // namespace printing
