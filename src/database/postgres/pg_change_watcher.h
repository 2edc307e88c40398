#pragma once

#include "database/change_watcher.h"

#include <QString>

struct pg_conn;

// Tells, cheaply and without waiting, whether the server store changed since the last
// poll: it LISTENs on a connection of its own for the notice every writing commit sends
// (kPgChangeChannel) and reads what has arrived without blocking. A lost connection is
// opened again step by step, without blocking either; once it is back, poll() reports a
// change, since notices sent meanwhile are lost.
class PgChangeWatcher : public ChangeWatcher
{
public:
    explicit PgChangeWatcher(const QString &locator);
    ~PgChangeWatcher() override;
    PgChangeWatcher(const PgChangeWatcher &) = delete;
    PgChangeWatcher &operator=(const PgChangeWatcher &) = delete;

    bool poll() override;

private:
    void start_connecting();
    // Moves a connection attempt on; true once it listens.
    bool continue_connecting();

    QString locator_;
    pg_conn *conn_ = nullptr;
    bool listening_ = false;
    bool connecting_ = false;
    bool listen_sent_ = false;
};
