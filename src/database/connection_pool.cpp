#include "database/connection_pool.h"

#include "database/db.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QThread>

namespace {
constexpr size_t kMaxIdle = 4;
}

void close_connection(const QString &name, StatementCache &statements)
{
    statements.clear(); // finalised before the connection closes
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

ConnectionPool &ConnectionPool::instance()
{
    static ConnectionPool pool;
    return pool;
}

ConnectionPool::ConnectionPool()
{
    // Qt's registry of connections must be built before, so that it outlives this pool.
    (void)QSqlDatabase::connectionNames();
}

ConnectionPool::~ConnectionPool()
{
    // Normally drained when the application object ends. Past that point Qt's SQL
    // objects may be gone, so what is left is not touched: the process is ending, and
    // an idle connection has nothing to write.
    for (Idle &idle : idle_)
        for (auto &entry : idle.statements)
            (void)entry.second.release();
}

void ConnectionPool::opened(const QString &name, const QString &path)
{
    files_[name] = OpenedFile{path, FileIdentity::of(path), QThread::currentThread()};
}

bool ConnectionPool::take(const QString &path, QString *name, StatementCache *statements)
{
    for (auto it = idle_.end(); it != idle_.begin();) {
        --it; // the most recently used first
        const OpenedFile &file = files_.at(it->name);
        if (file.path != path || file.thread != QThread::currentThread())
            continue;
        Idle idle = std::move(*it);
        idle_.erase(it);
        if (!FileIdentity::of(path).same_file(file.identity)) {
            discard(idle);
            return false;
        }
        *name = idle.name;
        *statements = std::move(idle.statements);
        return true;
    }
    return false;
}

void ConnectionPool::release(const QString &name, StatementCache statements)
{
    const auto file = files_.find(name);
    if (file == files_.end() || file->second.path != engine().path() || file->second.thread != QThread::currentThread()
        || !QSqlDatabase::database(name, false).isOpen()) {
        close_connection(name, statements);
        files_.erase(name);
        return;
    }
    register_cleanup();
    idle_.push_back(Idle{name, std::move(statements)});
    if (idle_.size() > kMaxIdle) {
        Idle oldest = std::move(idle_.front());
        idle_.erase(idle_.begin());
        discard(oldest);
    }
}

void ConnectionPool::drain()
{
    std::vector<Idle> idle = std::move(idle_);
    idle_.clear();
    for (Idle &i : idle)
        discard(i);
}

void ConnectionPool::discard(Idle &idle)
{
    close_connection(idle.name, idle.statements);
    files_.erase(idle.name);
}

void ConnectionPool::register_cleanup()
{
    if (cleanup_registered_ || !QCoreApplication::instance())
        return;
    qAddPostRoutine([] { ConnectionPool::instance().drain(); });
    cleanup_registered_ = true;
}
