/*
 * Builds the print requests for receipts and kitchen tickets, hands them to the print server and
 * turns the outcomes into messages for the operator. The request builders only decide which
 * printers get which pages; page_jobs() makes the actual jobs. deliver() then works in two phases:
 * a worker submits the jobs and records one result per request, and afterwards the results are
 * read in the same order to fill the report. Whether the receipt still has to be shown in the
 * viewer follows from receipt_printed.
 */
#include "services/printing/print_dispatch.h"

#include "services/printing/off_thread.h"
#include "services/printing/page_jobs.h"

#include <optional>

namespace printing {

namespace {

// The switch has no default; the test page leaves it by break and gets the plain sentence at the
// end, without any word on what became of a document.
QString not_found_note(const PrintRequest &request)
{
    switch (request.kind) {
    case PrintRequest::Kind::Receipt:
        return QStringLiteral("Printer '%1' not found; the receipt opened in the viewer.").arg(request.printer);
    case PrintRequest::Kind::KitchenTicket:
        return QStringLiteral("Kitchen printer '%1' not found; no kitchen ticket was printed.").arg(request.printer);
    case PrintRequest::Kind::TestPage:
        break;
    }
    return QStringLiteral("Printer '%1' not found.").arg(request.printer);
}

// How a request fared, and how many of its jobs were spooled before it stopped.
struct Sent
{
    DeliveryResult result{Delivery::Sent, {}};
    size_t jobs = 0;
};

// Submits the jobs in order and stops at the first one not accepted, so a drawer is not opened for
// a page that failed. The count tells the caller how far it got: a PDF receipt whose drawer job is
// refused comes back with jobs = 1 and the refusal as its result.
Sent send(CupsConnection &server, const PrintRequest &request)
{
    Sent sent;
    for (const PrintJob &job : request.jobs) {
        sent.result = server.submit(job);
        if (sent.result.status != Delivery::Sent)
            break;
        ++sent.jobs;
    }
    return sent;
}

} // namespace

std::vector<PrintRequest> receipt_requests(const PrintSettings &settings, const ReceiptPage &page, const QByteArray &pdf,
                                           const QString &title, bool cash_sale)
{
    if (settings.receipt_printer.isEmpty())
        return {};
    return {{PrintRequest::Kind::Receipt, settings.receipt_printer,
             page_jobs(page, pdf, settings.receipt_printer, settings.receipt_language, settings.paper, title,
                       cash_sale && settings.open_drawer)}};
}

std::vector<PrintRequest> ticket_requests(const PrintSettings &settings, const TicketOrder &order,
                                          const std::vector<KitchenRoute> &routes)
{
    // The empty PDF makes page_jobs() render each ticket itself when the language is PDF, and the
    // final false means that a kitchen ticket never opens a drawer.
    std::vector<PrintRequest> requests;
    for (const KitchenRoute &route : routes)
        requests.push_back({PrintRequest::Kind::KitchenTicket, route.printer,
                            page_jobs(kitchen_ticket_page(order, route.lines), QByteArray(), route.printer,
                                      settings.kitchen_language, settings.paper,
                                      QStringLiteral("Kitchen %1").arg(order.invoice_no), false)});
    return requests;
}

std::vector<PrintRequest> sale_ticket_requests(Session &session, const Order &order, const PrintSettings &settings)
{
    // Checked before the order is turned into ticket lines, so a shop without kitchen printing
    // skips that work.
    const StationPrinter stations = station_printers(session);
    if (settings.kitchen_printer.isEmpty() && !stations)
        return {};
    return ticket_requests(settings, ticket_order(session, order),
                           kitchen_routes(ticket_lines(session, order), settings.kitchen_printer, stations));
}

QString failure_warning(PrintRequest::Kind kind, const QString &printer, const QString &reason)
{
    const QString lead = QStringLiteral("Could not print to '%1': %2.").arg(printer, reason);
    switch (kind) {
    case PrintRequest::Kind::Receipt:
        return lead + QStringLiteral(" The receipt opened in the viewer.");
    case PrintRequest::Kind::KitchenTicket:
        return lead + QStringLiteral(" The kitchen ticket was not printed.");
    case PrintRequest::Kind::TestPage:
        break;
    }
    return lead;
}

PrintReport deliver(const std::vector<PrintRequest> &requests)
{
    PrintReport report;
    if (requests.empty())
        return report;
    // Filled by the worker through a reference and indexed like requests below, so each request
    // must add exactly one entry, and run_off_thread must not return before the work is done.
    std::vector<Sent> results;
    run_off_thread([&] {
        CupsConnection server;
        std::optional<DeliveryResult> stopped; // the server stopped answering: no more waits
        for (const PrintRequest &request : requests) {
            if (stopped) {
                // Repeats the failure that stopped the run, with no jobs counted, so every skipped
                // request still gets its own warning.
                results.push_back({*stopped, 0});
                continue;
            }
            results.push_back(send(server, request));
            // A refusal from a server that still answers concerns this request alone, and the next
            // one is tried as usual.
            if (results.back().result.status == Delivery::Failed && !server.answering())
                stopped = results.back().result;
        }
    });
    for (size_t i = 0; i < requests.size(); ++i) {
        const PrintRequest &request = requests[i];
        // The receipt printed, but the drawer's job after it did not get through.
        if (results[i].jobs > 0 && results[i].result.status != Delivery::Sent) {
            // A request with more than one job is a PDF page followed by its drawer pulse, so one
            // accepted job means the page went through. The continue keeps the switch below from
            // also reporting the document as unprinted.
            report.receipt_printed = report.receipt_printed || request.kind == PrintRequest::Kind::Receipt;
            report.warnings << QStringLiteral("Could not open the cash drawer on '%1': %2.")
                                   .arg(request.printer, results[i].result.reason);
            continue;
        }
        switch (results[i].result.status) {
        case Delivery::Sent:
            report.receipt_printed = report.receipt_printed || request.kind == PrintRequest::Kind::Receipt;
            break;
        // Neither case sets receipt_printed, so a missing queue or server sends the receipt to the
        // viewer with a note instead of a warning.
        case Delivery::NoQueue:
        case Delivery::NoServer:
            report.notes << not_found_note(request);
            break;
        case Delivery::Failed:
            report.warnings << failure_warning(request.kind, request.printer, results[i].result.reason);
            break;
        }
    }
    return report;
}

} // namespace printing
