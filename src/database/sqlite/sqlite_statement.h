#pragma once

#include "database/store_backend.h"

#include <QByteArrayView>
#include <QString>
#include <QByteArray>
#include <QVariant>
#include <QVector>

#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement of a session's connection, run through SQLite directly: the
// Qt driver rebuilds a record description on every run, which costs more than a
// one-row read. Values are bound and read back as the Qt SQLite driver does (see
// bind()). Failures throw DatabaseError with SQLite's own message.
class SqliteStatement final : public StoreStatement
{
public:
    SqliteStatement(sqlite3 *db, const QString &sql);
    ~SqliteStatement() override;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // Null variants, and null texts, byte arrays and dates, are bound as NULL; integers
    // and booleans as integers, doubles as reals, byte arrays as blobs, date-times as ISO
    // text with milliseconds, anything else as its text.
    void bind(const QVector<QVariant> &values) override;
    // True while a row is available; throws on failure (the statement is reset first).
    bool step() override;
    int column_count() const override;
    // Integer: qlonglong; real: double; text: QString; blob: QByteArray; NULL: a null
    // QString variant.
    QVariant column(int index) const override;
    // The column as UTF-8 text, valid until the next step (NULL: empty), and as a real
    // (NULL: 0); SQLite converts other types as it does for its own text and real reads.
    QByteArrayView text_view(int index) const override;
    double real(int index) const override;
    // Ends the current run so that the statement holds no lock.
    void reset() override;

    // Binding by type, parameters from 1, for statements run many times: no variant is
    // built. A text is UTF-8 that the caller keeps valid until the statement is reset.
    void bind_null(int index) override;
    void bind_integer(int index, qint64 value) override;
    void bind_real(int index, double value) override;
    void bind_utf8(int index, std::string_view text) override;

    qint64 last_insert_id() const override;
    int changes() const override;

private:
    [[noreturn]] void fail(int code);

    sqlite3 *db_ = nullptr;
    sqlite3_stmt *stmt_ = nullptr;
    std::vector<QByteArray> texts_; // the bound texts, until the next reset
};

// The SQLite connection behind a Qt connection name; throws when it has none.
sqlite3 *sqlite_handle(const QString &connection_name);
