#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;

// A private CUPS scheduler for one test: Debian's cupsd, started as a child with its
// own configuration, spool, cache and logs in a temporary folder, listening only on a
// Unix socket there. CUPS_SERVER points at that socket while it lives (and back at
// nothing afterwards), so nothing reaches the machine's own print server or printers.
//
// Its queues print through a small capture backend in the server's own ServerBin,
// which writes each job's document, byte for byte, to a file of the queue's folder.
class PrintServer
{
public:
    PrintServer();
    ~PrintServer();
    PrintServer(const PrintServer &) = delete;
    PrintServer &operator=(const PrintServer &) = delete;

    // Whether the scheduler came up and answers; why not in error() when it did not.
    bool running() const { return running_; }
    QString error() const { return error_; }

    // Adds an enabled, accepting raw queue printing to the capture backend.
    bool add_queue(const QString &name);
    // Makes a queue refuse new jobs ("cupsreject"), with the given reason.
    bool reject_jobs(const QString &name, const QString &reason);

    // The documents the queue has printed so far, oldest first.
    QList<QByteArray> jobs(const QString &queue) const;
    // The options each of those jobs came with ("media=Custom.80x135mm ..."), in order.
    QStringList job_options(const QString &queue) const;
    // Waits until the queue has printed `count` documents; false when it has not in time.
    bool wait_for_jobs(const QString &queue, int count, int timeout_ms = 15000) const;

    // Freezes the scheduler (SIGSTOP): its socket takes connections but nothing answers,
    // as a hung print server does. resume() lets it go on.
    void freeze();
    void resume();
    // Stops the scheduler; its socket disappears.
    void stop();

    QString socket_path() const;

private:
    QString path(const QString &name) const;
    QList<QByteArray> captured(const QString &queue, const QString &prefix) const;
    bool run_tool(const QString &program, const QStringList &args, QString *output = nullptr);

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> cupsd_;
    bool running_ = false;
    bool frozen_ = false;
    QString error_;
};
