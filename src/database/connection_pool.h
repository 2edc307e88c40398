#pragma once

#include "database/sqlite_statement.h"
#include "utils/file_identity.h"

#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

class QThread;

using StatementCache = std::unordered_map<QString, std::unique_ptr<SqliteStatement>>;

// Connections of closed sessions, kept with their prepared statements for the next
// session on the same file and thread: opening a connection (SQLite reads the schema
// again) and preparing its statements again costs more than a whole sale's statements.
// A kept connection has no transaction and no unfinished statement, so it holds no lock
// and sees every commit of other connections, as a new one would.
class ConnectionPool
{
public:
    static ConnectionPool &instance();

    // Records the file a newly opened connection belongs to.
    void opened(const QString &name, const QString &path);
    // An idle connection to `path` for this thread, with its statements. A connection
    // whose path meanwhile names another file, or none, is closed instead, so the
    // caller opens the file afresh (and creates it again when missing).
    bool take(const QString &path, QString *name, StatementCache *statements);
    // Keeps the connection for reuse, or closes it when its file is not the engine's
    // or it belongs to another thread. The oldest kept connection beyond four closes.
    void release(const QString &name, StatementCache statements);
    // Closes every kept connection (the engine changes files; the application ends).
    void drain();

private:
    struct OpenedFile
    {
        QString path;
        FileIdentity identity;
        QThread *thread = nullptr;
    };
    struct Idle
    {
        QString name;
        StatementCache statements;
    };

    ConnectionPool();
    ~ConnectionPool();
    void discard(Idle &idle);
    void register_cleanup();

    std::vector<Idle> idle_;
    std::unordered_map<QString, OpenedFile> files_;
    bool cleanup_registered_ = false;
};

// Closes a connection after finalising its statements.
void close_connection(const QString &name, StatementCache &statements);
