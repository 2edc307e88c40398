#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <string_view>

struct TableDefinition;

// The current row of a read, whichever store it comes from. Values come back as the
// record mappings expect them: integers as qlonglong, reals as double, truth values as
// bool (SQLite gives them as integers), texts as QString, date-times as the text
// Timestamp::to_db_text writes, NULL as a null QString.
class StoreRow
{
public:
    virtual ~StoreRow() = default;
    virtual int column_count() const = 0;
    virtual QVariant column(int index) const = 0;
    // The column as UTF-8 text, valid until the next step (NULL: empty); truth values
    // read "1" and "0" on every store.
    virtual QByteArrayView text_view(int index) const = 0;
    // The column as a real (NULL: 0).
    virtual double real(int index) const = 0;
};

// One prepared statement of a connection, prepared once and run many times. Failures
// throw DatabaseError with the store's message.
class StoreStatement : public StoreRow
{
public:
    // Null variants (and null texts) are bound as NULL; integers and booleans as
    // integers, doubles as reals, anything else as its text.
    virtual void bind(const QVector<QVariant> &values) = 0;
    // Binding by type, parameters from 1: no variant is built. A text is UTF-8 that the
    // caller keeps valid until the statement is reset.
    virtual void bind_null(int index) = 0;
    virtual void bind_integer(int index, qint64 value) = 0;
    virtual void bind_real(int index, double value) = 0;
    virtual void bind_utf8(int index, std::string_view text) = 0;
    // Runs the statement on its first call after binding; true while a row is available.
    virtual bool step() = 0;
    // Ends the current run so that the statement holds no lock.
    virtual void reset() = 0;
    // For an INSERT into a table with an `id` key: the new row's id.
    virtual qint64 last_insert_id() const = 0;
    virtual int changes() const = 0;
};

enum class StoreKind { Sqlite, Postgres };

// One connection to the store. A connection belongs to one thread.
class StoreConnection
{
public:
    virtual ~StoreConnection() = default;
    virtual StoreKind kind() const = 0;
    // The SQL is written with `?` marks; each store translates it once.
    virtual std::unique_ptr<StoreStatement> prepare(const QString &sql) = 0;
    // Runs SQL without values (schema statements, transaction control of tools).
    virtual void execute(const QString &sql) = 0;
    virtual void begin() = 0;
    // Begins a session's write transaction so that no other till writes sales between
    // the times it stamps and its commit in a way a shift's close could miss: SQLite takes
    // the file's write lock at once; the server takes the sales table's row-writer lock,
    // which only hold_other_writers() excludes.
    virtual void begin_writes() { begin(); }
    // Inside a write transaction: holds back every other till's writes to the sales until
    // this transaction ends (a shift's close sums what was sold up to its close time).
    virtual void hold_other_writers() {}
    // Ends the transaction that begin() started; it wrote something, so other programs
    // watching the store are told.
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Whether a pooled connection can serve the next session (the same file is still
    // there; the server connection is still up).
    virtual bool usable() const = 0;

    // The store's own catalogue, for the schema work of the seeding.
    virtual QStringList table_names() = 0;
    virtual QStringList index_names() = 0;
    virtual QStringList column_names(const QString &table) = 0;
    // The statements that create a table of the registry, in this store's dialect.
    virtual QStringList create_table_statements(const TableDefinition &table) = 0;
    // How long a statement waits for a lock another connection holds.
    virtual void set_lock_wait(int milliseconds) = 0;
};

// Opens a connection for a locator of Engine (a file path, or a postgresql:// URL).
// Throws DatabaseError naming the place (without its password) and the reason.
std::unique_ptr<StoreConnection> open_store_connection(StoreKind kind, const QString &locator);
