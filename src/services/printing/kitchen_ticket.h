#pragma once

#include "services/receipt_page.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class Session;
struct Order;

namespace printing {

// One line of a kitchen ticket: what to make and how many, with the product and its
// category, by which a line finds its kitchen station.
struct TicketLine
{
    qint64 product_id = 0;
    std::optional<qint64> category_id;
    QString name;
    qint64 qty = 1;
};

// The order as the kitchen needs it: invoice, type, table and the note for the kitchen.
struct TicketOrder
{
    QString invoice_no;
    QString order_type;
    QString table; // the table's number, empty for none
    QString note;  // the order's notes
};

// The lines one printer gets.
struct KitchenRoute
{
    QString printer;
    std::vector<TicketLine> lines;
};

// The printer of a line's kitchen station, or empty when the line has none (then the
// kitchen printer takes it).
using StationPrinter = std::function<QString(const TicketLine &)>;

// The lines split by printer, in the order of their first line, each keeping the order
// of the sale. Without a station printer every line goes to the kitchen printer; a line
// with neither is printed nowhere.
std::vector<KitchenRoute> kitchen_routes(const std::vector<TicketLine> &lines, const QString &kitchen_printer,
                                         const StationPrinter &station_printer = {});

// Where the stations send each line: the queue that the printing settings name for the
// line's category's station, else the kitchen printer.
StationPrinter station_printers(Session &session);

// The stored order and its lines, in stored order, read through `session` in a fixed
// number of statements; throws DatabaseError when the store fails.
TicketOrder ticket_order(Session &session, const Order &order);
std::vector<TicketLine> ticket_lines(Session &session, const Order &order);

// The ticket: the invoice number, order type and table, the time, the lines with their
// quantities in large type, and the note. Drawn like the receipt, on an 80 mm page.
ReceiptPage kitchen_ticket_page(const TicketOrder &order, const std::vector<TicketLine> &lines);

} // namespace printing
