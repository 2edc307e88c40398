#pragma once

#include <QHash>
#include <QString>

class Session;

namespace printing {

// What a printer is sent: the receipt PDF for a queue whose driver renders it, or the
// ESC/POS commands of a thermal printer (a raw queue or a socket:// printer).
enum class Language { Pdf, EscPos };
// The roll in the printer: 80 mm paper prints 72 mm (576 dots), 58 mm paper 48 mm (384).
enum class PaperWidth { Mm80, Mm58 };

// The printing settings. Their defaults keep the receipt in the viewer alone: no
// receipt printer, no kitchen printer, no drawer.
struct PrintSettings
{
    QString receipt_printer;                   // printer_name; empty: the viewer only
    Language receipt_language = Language::Pdf; // printer_language: "PDF" or "ESC/POS"
    PaperWidth paper = PaperWidth::Mm80;       // paper_width: "80" or "58"
    QString kitchen_printer;                   // kitchen_printer_name; empty: no tickets
    Language kitchen_language = Language::Pdf; // kitchen_printer_language
    bool open_drawer = false;                  // open_cash_drawer: "true" or "false"
    // station_printers: "Bar=BarQueue, Grill=Kitchen2": the queue of each kitchen station
    // that has one of its own; a station not named prints on the kitchen printer.
    QString station_printers;
};

// The station -> queue pairs of a station_printers text; names are trimmed, and a piece
// without "=" or with an empty side is left out.
QHash<QString, QString> station_printer_map(const QString &text);

QString language_text(Language language);
Language language_of(const QString &text); // PDF for anything but "ESC/POS"
int paper_mm(PaperWidth paper);
// The dots across a 203 dpi thermal head for the paper: 576 or 384.
int paper_dots(PaperWidth paper);

// Every printing setting in one read of the settings table.
PrintSettings load_print_settings(Session &session);
// Upserts every printing setting but printer_name, which the general settings store
// with the shop's other values; the caller commits.
void store_print_settings(Session &session, const PrintSettings &values);

} // namespace printing
