/*
 * Talks to a CUPS server over one HTTP connection, opened when the object is constructed and
 * closed when it is destroyed. submit asks find_queue whether the queue exists, then creates a job
 * and streams its single document over the same connection. Outcomes are returned as values rather
 * than thrown: without a connection the answer is NoServer, and failure() turns the last CUPS
 * error into Failed with a readable reason.
 */
#include "services/printing/cups_client.h"

#include <cups/cups.h>

namespace printing {

namespace {

// The server's reason as a clause: without its closing full stop.
QString reason_text(const char *text)
{
    // Trimming comes first so that a full stop before trailing white space is still found: "Busy.
    // " gives "Busy".
    QString reason = QString::fromUtf8(text ? text : "").trimmed();
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return reason.isEmpty() ? QStringLiteral("the print server gave no reason") : reason;
}

http_t *connect_to_server()
{
    // Read the server's name afresh: the environment may have changed since this thread
    // last asked.
    cupsSetServer(nullptr);
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                CupsConnection::kTimeoutMs, nullptr);
    // The time limit given to httpConnect2 covers connecting only; this one, in seconds (3000 /
    // 1000.0 = 3.0), covers later reads and writes. With no callback, a timeout fails the request.
    if (http)
        httpSetTimeout(http, CupsConnection::kTimeoutMs / 1000.0, nullptr, nullptr);
    return http;
}

} // namespace

CupsConnection::CupsConnection() : http_(connect_to_server(), httpClose) {}

CupsConnection::~CupsConnection() = default;

DeliveryResult CupsConnection::failure() const
{
    // CUPS keeps its last error per thread, so this must run on the thread that made the request.
    return {Delivery::Failed, reason_text(cupsLastErrorString())};
}

bool CupsConnection::answering() const
{
    return http_ && httpError(http_.get()) == 0 && cupsLastError() != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}

QStringList CupsConnection::queue_names()
{
    QStringList names;
    if (!http_)
        return names;
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(http_.get(), &dests);
    // An entry with an instance is a saved set of options for a queue; skipping it keeps the
    // queue's name from repeating.
    for (int i = 0; i < count; ++i)
        if (!dests[i].instance)
            names << QString::fromUtf8(dests[i].name);
    cupsFreeDests(count, dests);
    names.sort(Qt::CaseInsensitive);
    return names;
}

DeliveryResult CupsConnection::find_queue(const QString &queue)
{
    if (!http_)
        return {Delivery::NoServer, {}};
    const QByteArray name = queue.toUtf8();
    char uri[HTTP_MAX_URI];
    // Assembling the URI escapes characters such as spaces in the queue name. "localhost" only
    // names the resource; the request travels over http_.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", 0, "/printers/%s", name.constData());
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char *const kWanted[] = {"printer-name"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, kWanted);
    // cupsDoRequest frees the request itself, so only the response is left to delete.
    ippDelete(cupsDoRequest(http_.get(), request, "/"));
    const ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_NOT_FOUND)
        return {Delivery::NoQueue, {}};
    // Statuses up to this one are successes, including those that report ignored attributes.
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE)
        return failure();
    return {Delivery::Sent, {}};
}

DeliveryResult CupsConnection::submit(const PrintJob &job)
{
    const DeliveryResult found = find_queue(job.queue);
    if (found.status != Delivery::Sent)
        return found;
    const QByteArray queue = job.queue.toUtf8(), title = job.title.toUtf8();
    cups_option_t *options = nullptr;
    int count = 0;
    // cupsAddOption may move the array and returns the new count, so both are carried through the
    // loop.
    for (const auto &[name, value] : job.options)
        count = cupsAddOption(name.constData(), value.constData(), count, &options);
    const int id = cupsCreateJob(http_.get(), queue.constData(), title.constData(), count, options);
    cupsFreeOptions(count, options);
    if (id == 0)
        return failure();
    if (cupsStartDocument(http_.get(), queue.constData(), id, title.constData(), job.format.constData(), 1)
            != HTTP_STATUS_CONTINUE
        || cupsWriteRequestData(http_.get(), job.data.constData(), size_t(job.data.size())) != HTTP_STATUS_CONTINUE) {
        cupsFinishDocument(http_.get(), queue.constData());
        return failure();
    }
    // Sent is reported only after the server accepts the finished document; it means spooled, not
    // printed.
    if (cupsFinishDocument(http_.get(), queue.constData()) != IPP_STATUS_OK)
        return failure();
    return {Delivery::Sent, {}};
}

} // namespace printing
