#include "services/printing/print_dispatch.h"

#include "services/printing/off_thread.h"
#include "services/printing/page_jobs.h"

#include <optional>

namespace printing {

namespace {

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

QString failure_warning(const PrintRequest &request, const QString &reason)
{
    const QString lead = QStringLiteral("Could not print to '%1': %2.").arg(request.printer, reason);
    switch (request.kind) {
    case PrintRequest::Kind::Receipt:
        return lead + QStringLiteral(" The receipt opened in the viewer.");
    case PrintRequest::Kind::KitchenTicket:
        return lead + QStringLiteral(" The kitchen ticket was not printed.");
    case PrintRequest::Kind::TestPage:
        break;
    }
    return lead;
}

DeliveryResult send(CupsConnection &server, const PrintRequest &request)
{
    DeliveryResult result{Delivery::Sent, {}};
    for (const PrintJob &job : request.jobs) {
        result = server.submit(job);
        if (result.status != Delivery::Sent)
            break;
    }
    return result;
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
    const StationPrinter stations = station_printers(session);
    if (settings.kitchen_printer.isEmpty() && !stations)
        return {};
    return ticket_requests(settings, ticket_order(session, order),
                           kitchen_routes(ticket_lines(session, order), settings.kitchen_printer, stations));
}

PrintReport deliver(const std::vector<PrintRequest> &requests)
{
    PrintReport report;
    if (requests.empty())
        return report;
    std::vector<DeliveryResult> results;
    run_off_thread([&] {
        CupsConnection server;
        std::optional<DeliveryResult> stopped; // the server stopped answering: no more waits
        for (const PrintRequest &request : requests) {
            if (stopped) {
                results.push_back(*stopped);
                continue;
            }
            results.push_back(send(server, request));
            if (results.back().status == Delivery::Failed && !server.answering())
                stopped = results.back();
        }
    });
    for (size_t i = 0; i < requests.size(); ++i) {
        const PrintRequest &request = requests[i];
        switch (results[i].status) {
        case Delivery::Sent:
            report.receipt_printed = report.receipt_printed || request.kind == PrintRequest::Kind::Receipt;
            break;
        case Delivery::NoQueue:
        case Delivery::NoServer:
            report.notes << not_found_note(request);
            break;
        case Delivery::Failed:
            report.warnings << failure_warning(request, results[i].reason);
            break;
        }
    }
    return report;
}

} // namespace printing
