/*
 * Runs the store's SQL over one libpq connection and reports failures as DatabaseError. Single
 * commands and BEGIN pass through run(), which may reconnect and repeat them as long as
 * in_transaction_ is false; commit(), rollback() and copy_rows() call libpq directly and are not
 * repeated. pg_error_text() turns server error codes into the wording callers know from SQLite.
 * Results are freed with PQclear on success and failure alike, after their error text has been
 * read.
 */
#include "database/postgres/pg_connection.h"

#include "database/db.h"
#include "database/postgres/pg_schema.h"
#include "database/postgres/pg_statement.h"
#include "database/store_locator.h"

#include <libpq-fe.h>

#include <QRegularExpression>

#include <vector>

namespace {

// A null result counts as a failure, since PQresultStatus reports it as a fatal error.
// PGRES_COPY_IN is not accepted either, which is why copy_rows() tests for it itself.
bool succeeded(const PGresult *r)
{
    const ExecStatusType s = PQresultStatus(r);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

QString first_line(QString text)
{
    text = text.trimmed();
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    return (nl < 0 ? text : text.left(nl)).trimmed();
}

} // namespace

pg_conn *open_pg_connection(const QString &locator)
{
    const QByteArray url = locator.toUtf8();
    // Later keywords win over what the URL says.
    const char *keywords[] = {"dbname",          "connect_timeout",  "keepalives",     "keepalives_idle",
                              "keepalives_interval", "keepalives_count", "tcp_user_timeout", "client_encoding",
                              "application_name", "options",         nullptr};
    // The lock wait (8000 ms) is shorter than the statement limit (9000 ms), so a blocked
    // statement normally ends with the lock error 55P03, which pg_error_text() recognises, and not
    // with a general timeout.
    const char *values[] = {url.constData(), "5", "1", "4", "2", "2", "9000", "UTF8", "tavolix",
                            "-c statement_timeout=9000 -c lock_timeout=8000 -c DateStyle=ISO,YMD "
                            "-c TimeZone=UTC -c client_min_messages=warning",
                            nullptr};
    // The final 1 makes libpq expand dbname, so the whole URL can be passed as that one value.
    PGconn *conn = PQconnectdbParams(keywords, values, 1);
    if (!conn)
        throw DatabaseError("out of memory");
    if (PQstatus(conn) != CONNECTION_OK) {
        // The message belongs to the connection, so it must be copied before PQfinish frees it. A
        // failed attempt still returns an object that has to be finished.
        const QString reason = first_line(QString::fromUtf8(PQerrorMessage(conn)));
        PQfinish(conn);
        throw DatabaseError(server_unreachable_text(locator, reason).toStdString());
    }
    return conn;
}

// Tests the SQLSTATE codes first and falls back to the server's primary message, then to the
// connection's message, then to a fixed text. The result may be null, for example when the
// connection broke before an answer came.
QString pg_error_text(pg_conn *conn, const pg_result *result)
{
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char *primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString table = result ? QString::fromUtf8(PQresultErrorField(result, PG_DIAG_TABLE_NAME)) : QString();
    if (state && qstrcmp(state, "23505") == 0 && !table.isEmpty()) {
        // "Key (invoice_no)=(INV-1) already exists."
        static const QRegularExpression key(QStringLiteral("^Key \\(([^)]*)\\)="));
        const QRegularExpressionMatch m = key.match(QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL)));
        if (m.hasMatch()) {
            QStringList columns;
            // Puts the table before each column: for table t, a key over "a, b" becomes "t.a,
            // t.b". The quotes PostgreSQL sets around some names are removed.
            for (const QString &c : m.captured(1).split(QStringLiteral(", ")))
                columns << table + QLatin1Char('.') + c.trimmed().remove(QLatin1Char('"'));
            return QStringLiteral("UNIQUE constraint failed: ") + columns.join(QStringLiteral(", "));
        }
    }
    if (state && qstrcmp(state, "23502") == 0 && !table.isEmpty())
        return QStringLiteral("NOT NULL constraint failed: %1.%2")
            .arg(table, QString::fromUtf8(PQresultErrorField(result, PG_DIAG_COLUMN_NAME)));
    if (state && qstrcmp(state, "55P03") == 0)
        return QStringLiteral("database is locked"); // another till holds the rows past the lock wait
    // A missing table or column reads as SQLite says it ("no such table: orders").
    if (state && (qstrcmp(state, "42P01") == 0 || qstrcmp(state, "42703") == 0) && primary) {
        // Takes the first quoted name in the message; a message without one falls through to the
        // server's own text.
        static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
        const QRegularExpressionMatch name = quoted.match(QString::fromUtf8(primary));
        if (name.hasMatch())
            return (qstrcmp(state, "42P01") == 0 ? QStringLiteral("no such table: ") : QStringLiteral("no such column: "))
                   + name.captured(1);
    }
    if (primary && *primary)
        return QString::fromUtf8(primary);
    const QString message = first_line(QString::fromUtf8(conn ? PQerrorMessage(conn) : ""));
    return message.isEmpty() ? QStringLiteral("the database server did not answer") : message;
}

PgConnection::PgConnection(const QString &locator) : locator_(locator), conn_(open_pg_connection(locator)) {}

PgConnection::~PgConnection() { PQfinish(conn_); }

// The counter is not reset on reconnection, so a name is not used twice during this object's life.
// The first is tavolix_1.
QByteArray PgConnection::next_statement_name() { return "tavolix_" + QByteArray::number(++statement_counter_); }

// Opens the new connection before closing the old one: if opening throws, conn_ still points to a
// valid object that the destructor can finish.
void PgConnection::reconnect()
{
    PGconn *fresh = open_pg_connection(locator_); // throws while the server is still away
    PQfinish(conn_);
    conn_ = fresh;
    ++generation_;
}

// Repeats only when the connection itself is bad and no transaction is open; an ordinary SQL error
// is thrown at once. Inside a transaction a repeat would run without the statements before it,
// which were lost with the connection. The attempt can run twice, so whatever it captures must
// outlive both calls and it must read the handle afresh from conn_.
pg_result *PgConnection::run(const std::function<pg_result *()> &attempt)
{
    PGresult *r = attempt();
    if (!succeeded(r) && PQstatus(conn_) == CONNECTION_BAD && !in_transaction_) {
        PQclear(r);
        reconnect();
        r = attempt();
    }
    if (!succeeded(r)) {
        const QString text = pg_error_text(conn_, r);
        PQclear(r);
        throw DatabaseError(text.toStdString());
    }
    return r;
}

std::unique_ptr<StoreStatement> PgConnection::prepare(const QString &sql)
{
    return std::make_unique<PgStatement>(*this, sql);
}

void PgConnection::execute(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    PQclear(run([&] { return PQexec(conn_, text.constData()); }));
}

void PgConnection::begin()
{
    PQclear(run([&] { return PQexec(conn_, "BEGIN"); }));
    // Set only after BEGIN succeeded, so that BEGIN itself may still reconnect and be repeated.
    in_transaction_ = true;
}

void PgConnection::begin_writes()
{
    // In the same round trip as BEGIN: the lock that every writer shares and only a
    // shift's close (hold_other_writers) excludes.
    PQclear(run([&] { return PQexec(conn_, "BEGIN; LOCK TABLE orders IN ROW EXCLUSIVE MODE"); }));
    in_transaction_ = true;
}

void PgConnection::hold_other_writers()
{
    // Waits for the writers under way to commit and keeps new ones out until this ends.
    PQclear(run([&] { return PQexec(conn_, "LOCK TABLE orders IN EXCLUSIVE MODE"); }));
}

// Does not go through run(): when the connection breaks during COMMIT, it is unknown whether the
// server stored the work, so it must not be repeated. The NOTIFY belongs to the transaction and is
// delivered only if it commits.
void PgConnection::commit()
{
    static const QByteArray sql = QByteArray("NOTIFY ") + kPgChangeChannel + "; COMMIT";
    PGresult *r = PQexec(conn_, sql.constData());
    in_transaction_ = false;
    // A transaction that a failed statement ended commits nothing and says "ROLLBACK".
    const bool committed = succeeded(r) && qstrcmp(PQcmdStatus(r), "COMMIT") == 0;
    if (!committed) {
        // The text is read before rollback(), whose own command would replace the connection's
        // error message.
        const QString text = succeeded(r) ? QStringLiteral("the transaction was rolled back") : pg_error_text(conn_, r);
        PQclear(r);
        rollback();
        throw DatabaseError(text.toStdString());
    }
    PQclear(r);
}

void PgConnection::rollback()
{
    in_transaction_ = false;
    // Asks libpq for the state and not in_transaction_, so it also ends a transaction whose BEGIN
    // worked but whose LOCK failed in begin_writes(). On a lost connection nothing is sent; the
    // server drops the transaction itself.
    if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE)
        PQclear(PQexec(conn_, "ROLLBACK"));
}

bool PgConnection::usable() const
{
    // An open or failed transaction makes this false, as does a command still running.
    return PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE;
}

QStringList PgConnection::first_column(const QString &sql, const QString &bind)
{
    PgStatement q(*this, sql);
    // A null string means the query has no parameter; an empty but non-null string is still bound.
    if (!bind.isNull())
        q.bind({bind});
    QStringList out;
    while (q.step())
        out << q.column(0).toString();
    q.reset();
    return out;
}

QStringList PgConnection::table_names()
{
    return first_column(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema()"));
}

QStringList PgConnection::index_names()
{
    return first_column(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"));
}

// Returns the columns in table order, or an empty list for a table the current schema does not
// have.
QStringList PgConnection::column_names(const QString &table)
{
    return first_column(QStringLiteral("SELECT column_name FROM information_schema.columns "
                                       "WHERE table_schema = current_schema() AND table_name = ? "
                                       "ORDER BY ordinal_position"),
                        table);
}

QStringList PgConnection::create_table_statements(const TableDefinition &table)
{
    // The table comes first because its indexes need it. The index statements are passed on
    // unchanged, so their SQL has to be valid in PostgreSQL too.
    return QStringList{pg_create_table_sql(table.create_sql)} + table.index_sql;
}

void PgConnection::set_lock_wait(int milliseconds)
{
    // The setting belongs to the session: after a reconnect, the 8000 ms from open_pg_connection()
    // applies again.
    execute(QStringLiteral("SET lock_timeout = %1").arg(milliseconds));
}

namespace {

// A value in COPY's text form: \N for NULL, backslash escapes for the separators.
void append_copy_value(QByteArray &line, const QVariant &v)
{
    // A QVariant holding a null QString is not itself null in Qt 6, hence the second test. An
    // empty non-null string is written as an empty field and stays distinct from NULL.
    if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull())) {
        line += "\\N";
        return;
    }
    QByteArray text;
    switch (v.typeId()) {
    case QMetaType::Bool: text = v.toBool() ? "1" : "0"; break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong: text = QByteArray::number(v.toLongLong()); break;
    // 17 significant digits bring every finite double back unchanged; 0.1 is written as
    // 0.10000000000000001.
    case QMetaType::Double: text = QByteArray::number(v.toDouble(), 'g', 17); break;
    default: text = v.toString().toUtf8(); break;
    }
    // Going byte by byte is enough for UTF-8, as the bytes of multi-byte characters never equal
    // these ASCII separators.
    for (const char c : text) {
        switch (c) {
        case '\\': line += "\\\\"; break;
        case '\t': line += "\\t"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line += c; break;
        }
    }
}

} // namespace

void PgConnection::copy_rows(const QString &table, const QStringList &columns,
                             const std::function<bool(QVector<QVariant> &)> &next_row)
{
    QStringList quoted;
    for (const QString &c : columns)
        quoted << quote_identifier(c);
    const QByteArray sql = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(quote_identifier(table), quoted.join(QStringLiteral(", "))).toUtf8();
    PGresult *start = PQexec(conn_, sql.constData());
    if (PQresultStatus(start) != PGRES_COPY_IN) {
        const QString text = pg_error_text(conn_, start);
        PQclear(start);
        throw DatabaseError(text.toStdString());
    }
    PQclear(start);
    QByteArray chunk;
    // The same vector is handed to next_row for every row, so a value it does not set keeps that
    // of the row before.
    QVector<QVariant> values(columns.size());
    bool sent = true;
    while (sent && next_row(values)) {
        for (int i = 0; i < values.size(); ++i) {
            if (i)
                chunk += '\t';
            append_copy_value(chunk, values[i]);
        }
        chunk += '\n';
        // Rows are gathered and sent once they exceed 65536 bytes, which keeps memory small for a
        // large table without a libpq call per row.
        if (chunk.size() > (1 << 16)) {
            sent = PQputCopyData(conn_, chunk.constData(), int(chunk.size())) == 1;
            chunk.clear();
        }
    }
    if (sent && !chunk.isEmpty())
        sent = PQputCopyData(conn_, chunk.constData(), int(chunk.size())) == 1;
    // A non-null message makes the server fail the COPY, so none of its rows are kept; null ends
    // it normally.
    PQputCopyEnd(conn_, sent ? nullptr : "the copy was broken off");
    PGresult *end = PQgetResult(conn_);
    const bool ok = PQresultStatus(end) == PGRES_COMMAND_OK;
    const QString text = ok ? QString() : pg_error_text(conn_, end);
    PQclear(end);
    // libpq holds the command to be unfinished until PQgetResult returns null, so the remaining
    // results are read before any error is thrown.
    while (PGresult *rest = PQgetResult(conn_))
        PQclear(rest);
    if (!ok)
        throw DatabaseError(text.toStdString());
}
