#pragma once

#include "database/store_backend.h"

#include <QByteArray>
#include <QString>

#include <functional>

struct pg_conn;
struct pg_result;

// Opens a libpq connection for a postgresql:// locator. The program adds its own options:
// no wait on a lost or silent server lasts more than about ten seconds (connecting, a
// dead TCP peer, a statement, a lock), and texts travel as UTF-8 with ISO dates.
// Throws DatabaseError naming host, port and libpq's reason (never the password).
pg_conn *open_pg_connection(const QString &locator);

// One connection to a PostgreSQL database. A statement that finds the connection lost
// outside a transaction reconnects once and runs again (nothing of it can have been
// stored); inside a transaction the failure is reported and the transaction is gone.
class PgConnection final : public StoreConnection
{
public:
    explicit PgConnection(const QString &locator);
    ~PgConnection() override;

    StoreKind kind() const override { return StoreKind::Postgres; }
    std::unique_ptr<StoreStatement> prepare(const QString &sql) override;
    void execute(const QString &sql) override;
    void begin() override;
    void begin_writes() override;
    void hold_other_writers() override;
    // Tells the listeners (the kitchen screens) inside the transaction, then commits.
    void commit() override;
    void rollback() override;
    bool usable() const override;

    QStringList table_names() override;
    QStringList index_names() override;
    QStringList column_names(const QString &table) override;
    QStringList create_table_statements(const TableDefinition &table) override;
    void set_lock_wait(int milliseconds) override;

    // Appends rows to a table through COPY, inside the open transaction: the fast way
    // in for a whole store. `next_row` fills the values of one row in `columns` order and
    // returns false after the last row.
    void copy_rows(const QString &table, const QStringList &columns,
                   const std::function<bool(QVector<QVariant> &)> &next_row);

    // For the statements of this connection.
    pg_conn *handle() const { return conn_; }
    // Grows by one at every reconnection: statements prepared before are gone.
    quint64 generation() const { return generation_; }
    QByteArray next_statement_name();
    // Runs `attempt` (a libpq call returning a result); a lost connection outside a
    // transaction is reopened and the attempt made once more. Returns a successful
    // result, which the caller clears; throws DatabaseError otherwise.
    pg_result *run(const std::function<pg_result *()> &attempt);

private:
    QStringList first_column(const QString &sql, const QString &bind = QString());
    void reconnect();

    QString locator_;
    pg_conn *conn_ = nullptr;
    bool in_transaction_ = false;
    quint64 generation_ = 0;
    quint64 statement_counter_ = 0;
};

// The store's message for a failed result (or the connection's, when there is none).
// A broken unique or not-null rule reads as on SQLite ("UNIQUE constraint failed:
// orders.invoice_no"), so that no caller's message depends on the store.
QString pg_error_text(pg_conn *conn, const pg_result *result);

// The channel every writing commit notifies.
inline constexpr const char *kPgChangeChannel = "tavolix_changes";
