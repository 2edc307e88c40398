#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

typedef struct _http_s http_t;

namespace printing {

// One document for one CUPS queue.
struct PrintJob
{
    QString queue;
    QString title;
    QByteArray format; // a MIME type: "application/pdf", "application/vnd.cups-raw"
    QByteArray data;
    std::vector<std::pair<QByteArray, QByteArray>> options;
};

inline const QByteArray kPdfFormat = QByteArrayLiteral("application/pdf");
inline const QByteArray kRawFormat = QByteArrayLiteral("application/vnd.cups-raw");

// How a job fared: spooled; no such queue on the print server; no print server to ask
// (CUPS absent or not running); or refused, or the server stopped answering, with the
// server's reason.
enum class Delivery { Sent, NoQueue, NoServer, Failed };

struct DeliveryResult
{
    Delivery status = Delivery::Failed;
    QString reason;
};

// A connection to the print server the environment names (CUPS_SERVER, client.conf,
// else the local scheduler), with short time limits: a server that does not answer
// within kTimeoutMs fails the request instead of holding the caller. Blocking calls:
// run them off the user-interface thread.
class CupsConnection
{
public:
    static constexpr int kTimeoutMs = 3000;

    CupsConnection();
    ~CupsConnection();
    CupsConnection(const CupsConnection &) = delete;
    CupsConnection &operator=(const CupsConnection &) = delete;

    bool connected() const { return http_ != nullptr; }

    // The names of the server's queues, sorted; empty without a server.
    QStringList queue_names();
    // Whether the queue exists: Sent for yes, else NoQueue, NoServer or Failed.
    DeliveryResult find_queue(const QString &queue);
    // Looks the queue up, then spools the document on it.
    DeliveryResult submit(const PrintJob &job);
    // False once the server has failed to answer in time or the connection broke.
    bool answering() const;

private:
    DeliveryResult failure() const;

    std::unique_ptr<http_t, void (*)(http_t *)> http_;
};

} // namespace printing
