#pragma once

#include "database/store_backend.h"

#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

class QThread;

using StatementCache = std::unordered_map<QString, std::unique_ptr<StoreStatement>>;

// A session's connection with the statements prepared on it.
struct PooledConnection
{
    std::unique_ptr<StoreConnection> connection;
    StatementCache statements;
};

// Connections of closed sessions, kept with their prepared statements for the next
// session on the same store and thread: opening a connection (SQLite reads the schema
// again, a server connection costs a handshake) and preparing its statements again costs
// more than a whole sale's statements. A kept connection has no transaction and no
// unfinished statement, so it holds no lock and sees every commit of other connections,
// as a new one would.
class ConnectionPool
{
public:
    static ConnectionPool &instance();

    // An idle connection to `locator` for this thread, with its statements. A kept one
    // that can no longer serve (its file replaced, its server connection lost) is
    // closed instead, so the caller opens a new one.
    bool take(const QString &locator, PooledConnection *out);
    // Keeps the connection for reuse, or closes it when its store is not the engine's,
    // it belongs to another thread or it can no longer serve. The oldest kept connection
    // beyond four closes.
    void release(const QString &locator, PooledConnection pooled);
    // Closes every kept connection (the engine changes stores; the application ends).
    void drain();

private:
    struct Idle
    {
        QString locator;
        QThread *thread = nullptr;
        PooledConnection pooled;
    };

    ConnectionPool();
    ~ConnectionPool();
    static void discard(PooledConnection &pooled);
    void register_cleanup();

    std::vector<Idle> idle_;
    bool cleanup_registered_ = false;
};
