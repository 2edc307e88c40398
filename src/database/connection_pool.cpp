#include "database/connection_pool.h"

#include "database/db.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QThread>

namespace {
constexpr size_t kMaxIdle = 4;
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
    for (Idle &idle : idle_) {
        for (auto &entry : idle.pooled.statements)
            (void)entry.second.release();
        (void)idle.pooled.connection.release();
    }
}

void ConnectionPool::discard(PooledConnection &pooled)
{
    pooled.statements.clear(); // finalised before the connection closes
    pooled.connection.reset();
}

bool ConnectionPool::take(const QString &locator, PooledConnection *out)
{
    for (auto it = idle_.end(); it != idle_.begin();) {
        --it; // the most recently used first
        if (it->locator != locator || it->thread != QThread::currentThread())
            continue;
        Idle idle = std::move(*it);
        idle_.erase(it);
        if (!idle.pooled.connection->usable()) {
            discard(idle.pooled);
            return false;
        }
        *out = std::move(idle.pooled);
        return true;
    }
    return false;
}

void ConnectionPool::release(const QString &locator, PooledConnection pooled)
{
    if (!pooled.connection)
        return;
    if (locator != engine().path() || !pooled.connection->usable()) {
        discard(pooled);
        return;
    }
    register_cleanup();
    idle_.push_back(Idle{locator, QThread::currentThread(), std::move(pooled)});
    if (idle_.size() > kMaxIdle) {
        Idle oldest = std::move(idle_.front());
        idle_.erase(idle_.begin());
        discard(oldest.pooled);
    }
}

void ConnectionPool::drain()
{
    std::vector<Idle> idle = std::move(idle_);
    idle_.clear();
    for (Idle &i : idle)
        discard(i.pooled);
}

void ConnectionPool::register_cleanup()
{
    if (cleanup_registered_ || !QCoreApplication::instance())
        return;
    qAddPostRoutine([] { ConnectionPool::instance().drain(); });
    cleanup_registered_ = true;
}
