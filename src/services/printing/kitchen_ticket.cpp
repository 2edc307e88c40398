/*
 * Turns a stored order into kitchen tickets. ticket_order and ticket_lines read it through the
 * session, kitchen_routes splits the lines by printer, and kitchen_ticket_page draws a page from
 * an order and the lines it is given. station_printers builds the lookup that kitchen_routes calls
 * for each line; it loads the settings and stations beforehand, so routing needs no session. An
 * empty printer name means "none": the line falls back to the kitchen printer, and is dropped if
 * that is empty too.
 */
#include "services/printing/kitchen_ticket.h"

#include "services/kitchen_stations.h"
#include "services/printing/print_settings.h"

#include "database/db.h"
#include "services/printer_service.h"
#include "utils/format.h"

#include <QStringList>

#include <algorithm>

namespace printing {

namespace {

using Face = ReceiptPage::Face;
using Align = ReceiptPage::Align;

constexpr int kNameLength = 22; // characters of a product name in the large type
constexpr int kNoteLength = 40; // characters of a note line

// The note in lines of at most kNoteLength characters, broken between words where it can.
QStringList note_lines(const QString &note)
{
    // Blank paragraphs add no line, so a note of white space alone gives an empty list and the
    // page leaves out its "Note:" part.
    QStringList lines;
    for (const QString &paragraph : note.split(QLatin1Char('\n'))) {
        QString line;
        for (QString word : paragraph.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // A word too long for one line is cut into full pieces: 90 characters give lines of 40
            // and 40, and the last 10 start the next line. The pending line goes out first to keep
            // the order, and is cleared so that it isn't added twice.
            while (word.size() > kNoteLength) {
                if (!line.isEmpty())
                    lines << line;
                lines << word.left(kNoteLength);
                word = word.mid(kNoteLength);
                line.clear();
            }
            // The 1 counts the joining space: after 30 characters a word of 9 still fits (40), one
            // of 10 starts a new line.
            if (line.isEmpty())
                line = word;
            else if (line.size() + 1 + word.size() <= kNoteLength)
                line += QLatin1Char(' ') + word;
            else {
                lines << line;
                line = word;
            }
        }
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

} // namespace

std::vector<KitchenRoute> kitchen_routes(const std::vector<TicketLine> &lines, const QString &kitchen_printer,
                                         const StationPrinter &station_printer)
{
    std::vector<KitchenRoute> routes;
    for (const TicketLine &line : lines) {
        // An empty std::function throws when called, so it is tested first.
        QString printer = station_printer ? station_printer(line) : QString();
        if (printer.isEmpty())
            printer = kitchen_printer;
        if (printer.isEmpty())
            continue;
        // Searching a vector keeps the printers in order of first use: lines for bar, grill, bar
        // give bar with two lines, then grill with one.
        auto route = std::find_if(routes.begin(), routes.end(), [&](const KitchenRoute &r) { return r.printer == printer; });
        if (route == routes.end())
            route = routes.insert(routes.end(), KitchenRoute{printer, {}});
        route->lines.push_back(line);
    }
    return routes;
}

StationPrinter station_printers(Session &session)
{
    const QHash<QString, QString> printers = station_printer_map(load_print_settings(session).station_printers);
    // With no station printers set, the empty function sends every line to the kitchen printer and
    // spares reading the stations.
    if (printers.isEmpty())
        return {};
    // A line of a category with a station that has a printer goes there; any other line
    // (no station, or a station without a printer) to the kitchen printer.
    return [stations = KitchenStations::stations_by_category(session), printers](const TicketLine &line) {
        if (!line.category_id)
            return QString();
        const auto station = stations.find(*line.category_id);
        // value() gives an empty string for a station that has no printer, which the caller treats
        // like no station at all.
        return station == stations.end() ? QString() : printers.value(station->second);
    };
}

TicketOrder ticket_order(Session &session, const Order &order)
{
    TicketOrder ticket{order.invoice_no.value_or(QString()), order.order_type.value_or(QString()), QString(),
                       order.notes.value_or(QString())};
    if (order.table_id) {
        const auto tables = relations::tables_by_id(session, {*order.table_id});
        // An order whose table record isn't found still gets a ticket, just without a table.
        if (const auto found = tables.find(*order.table_id); found != tables.end())
            ticket.table = found->second.number.value_or(QString());
    }
    return ticket;
}

std::vector<TicketLine> ticket_lines(Session &session, const Order &order)
{
    const std::vector<OrderItem> items = relations::items(session, order);
    const auto products = relations::products_of(session, items);
    std::vector<TicketLine> lines;
    for (const OrderItem &item : items) {
        TicketLine line;
        line.product_id = item.product_id.value_or(0);
        line.qty = item.quantity.value_or(0);
        // A line whose product isn't found is kept with its quantity, but has no name or category,
        // so no station claims it.
        if (const auto found = products.find(line.product_id); found != products.end()) {
            line.name = found->second.name.value_or(QString());
            line.category_id = found->second.category_id;
        }
        lines.push_back(line);
    }
    return lines;
}

ReceiptPage kitchen_ticket_page(const TicketOrder &order, const std::vector<TicketLine> &lines)
{
    const QStringList note = note_lines(order.note);
    // The 9 and 5 must match the steps of y below. Three lines and two note lines give 60 + 27 +
    // 10 = 97 mm; the last text then sits at 77, leaving 20 mm below it.
    const double height = 60.0 + 9.0 * double(lines.size()) + 5.0 * double(note.size());
    ReceiptPage page(80.0, std::min(height, ReceiptPage::kMaxHeightMm));
    page.text(10, 40, Align::Centre, Face::Bold, 16, order.invoice_no);
    QString kind = order.order_type;
    if (!order.table.isEmpty())
        kind += QStringLiteral(" - Table ") + order.table;
    page.text(18, 40, Align::Centre, Face::Bold, 12, kind);
    page.text(24, 40, Align::Centre, Face::Regular, 9, local_date_text());
    double y = 28;
    page.rule(y, 5, 75);
    y += 2;
    for (const TicketLine &line : lines) {
        // y moves before drawing, so the first line sits at 39, 9 mm below the 30 reached after
        // the rule.
        y += 9;
        page.text(y, 5, Align::Left, Face::Bold, 16, fmt::integer(line.qty) + QStringLiteral(" x"));
        page.text(y, 22, Align::Left, Face::Bold, 13, line.name.left(kNameLength));
    }
    y += 4;
    page.rule(y, 5, 75);
    if (!note.isEmpty()) {
        y += 6;
        page.text(y, 5, Align::Left, Face::Bold, 10, QStringLiteral("Note:"));
        for (const QString &text : note) {
            y += 5;
            page.text(y, 5, Align::Left, Face::Regular, 10, text);
        }
    }
    return page;
}

} // namespace printing
