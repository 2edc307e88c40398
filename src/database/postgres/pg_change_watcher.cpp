/*
 * Turns the notices on kPgChangeChannel into one yes or no per poll() call. The constructor
 * connects with the blocking open_pg_connection(); after a failure there or a later loss,
 * start_connecting() begins anew and later polls move the attempt on through
 * continue_connecting(). Three flags carry the progress from poll to poll: connecting_, then
 * listen_sent_, then listening_.
 */
#include "database/postgres/pg_change_watcher.h"

#include "database/postgres/pg_connection.h"

#include <libpq-fe.h>

PgChangeWatcher::PgChangeWatcher(const QString &locator) : locator_(locator)
{
    // The first connection is made at once, so that the first poll already listens.
    try {
        conn_ = open_pg_connection(locator_);
        PQclear(PQexec(conn_, (QByteArray("LISTEN ") + kPgChangeChannel).constData()));
        listening_ = PQstatus(conn_) == CONNECTION_OK;
        PQsetnonblocking(conn_, 1);
    } catch (const std::exception &) {
        // A server that is away here is not an error: with listening_ and connecting_ both false,
        // the first poll() starts an attempt.
        conn_ = nullptr;
    }
}

PgChangeWatcher::~PgChangeWatcher()
{
    if (conn_)
        PQfinish(conn_);
}

void PgChangeWatcher::start_connecting()
{
    if (conn_)
        PQfinish(conn_);
    const QByteArray url = locator_.toUtf8();
    const char *keywords[] = {"dbname", "connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
                              "keepalives_count", "application_name", nullptr};
    const char *values[] = {url.constData(), "5", "1", "4", "2", "2", "tavolix-watcher", nullptr};
    conn_ = PQconnectStartParams(keywords, values, 1);
    connecting_ = conn_ && PQstatus(conn_) != CONNECTION_BAD;
    listening_ = false;
    listen_sent_ = false;
    if (!connecting_ && conn_) {
        PQfinish(conn_);
        conn_ = nullptr;
    }
}

bool PgChangeWatcher::continue_connecting()
{
    if (!listen_sent_) {
        const PostgresPollingStatusType state = PQconnectPoll(conn_);
        if (state == PGRES_POLLING_FAILED) {
            // The failed handle stays in conn_; with connecting_ false the next poll() calls
            // start_connecting(), which frees it.
            connecting_ = false;
            return false;
        }
        if (state != PGRES_POLLING_OK)
            return false;
        PQsetnonblocking(conn_, 1);
        if (!PQsendQuery(conn_, (QByteArray("LISTEN ") + kPgChangeChannel).constData())) {
            connecting_ = false;
            return false;
        }
        listen_sent_ = true;
    }
    PQflush(conn_);
    if (!PQconsumeInput(conn_)) {
        connecting_ = false;
        return false;
    }
    // PQgetResult would block on an incomplete result, so PQisBusy is asked first. A null result
    // marks the end of the LISTEN command, and only then does listening_ become true.
    while (!PQisBusy(conn_)) {
        PGresult *r = PQgetResult(conn_);
        if (!r) {
            connecting_ = false;
            listening_ = true;
            return true;
        }
        PQclear(r);
    }
    return false;
}

bool PgChangeWatcher::poll()
{
    if (!listening_) {
        if (!connecting_)
            start_connecting();
        // Back after a loss: what was notified meanwhile is gone, so tell of a change.
        return connecting_ && continue_connecting();
    }
    if (!PQconsumeInput(conn_) || PQstatus(conn_) != CONNECTION_OK) {
        listening_ = false;
        start_connecting();
        return false;
    }
    bool changed = false;
    // Drains the queue, so three waiting notices give a single true and the next poll starts
    // empty.
    while (PGnotify *notice = PQnotifies(conn_)) {
        changed = true;
        PQfreemem(notice);
    }
    return changed;
}
