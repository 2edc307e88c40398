#pragma once

#include "services/printing/cups_client.h"
#include "services/printing/kitchen_ticket.h"
#include "services/printing/print_settings.h"

#include <QStringList>

namespace printing {

// The jobs of one document for one printer: the receipt, or one kitchen ticket.
struct PrintRequest
{
    enum class Kind { Receipt, KitchenTicket, TestPage };
    Kind kind = Kind::Receipt;
    QString printer;
    std::vector<PrintJob> jobs;
};

// What the operator is told after the hand-over: lines for the success message and the
// texts of "Print Error" warnings.
struct PrintReport
{
    bool receipt_printed = false; // else the receipt goes to the viewer
    QStringList notes;
    QStringList warnings;
};

// The "Print Error" warning for a document the printer did not take: "Could not print
// to '{printer}': {reason}." and what became of the document.
QString failure_warning(PrintRequest::Kind kind, const QString &printer, const QString &reason);

// The receipt's request for the receipt printer, none without one. `pdf` is the page's
// PDF as written; the drawer pulse goes with it when `cash_sale` and the setting ask.
std::vector<PrintRequest> receipt_requests(const PrintSettings &settings, const ReceiptPage &page, const QByteArray &pdf,
                                           const QString &title, bool cash_sale);

// One ticket request per route, each in the kitchen printer's language.
std::vector<PrintRequest> ticket_requests(const PrintSettings &settings, const TicketOrder &order,
                                          const std::vector<KitchenRoute> &routes);

// The kitchen tickets of a stored sale: its lines split over the station printers and
// the kitchen printer, read through `session`; none without a kitchen printer or
// station printers. Throws DatabaseError when the store fails.
std::vector<PrintRequest> sale_ticket_requests(Session &session, const Order &order, const PrintSettings &settings);

// Hands the requests to the print server, in order, off the user-interface thread (see
// run_off_thread), and says how each fared. A printer that has no queue, or no print
// server at all, prints nothing: the receipt then goes to the viewer with a note. A
// refusal or a server that stops answering gives a warning; once the server has
// stopped answering, the requests after it are not tried again.
PrintReport deliver(const std::vector<PrintRequest> &requests);

} // namespace printing
