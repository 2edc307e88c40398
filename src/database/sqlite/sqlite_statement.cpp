#include "database/sqlite/sqlite_statement.h"

#include "database/db.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTime>

#include <sqlite3.h>

#include <vector>

namespace {

bool is_null_value(const QVariant &v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString().isNull();
    case QMetaType::QByteArray: return v.toByteArray().isNull();
    case QMetaType::QDate: return v.toDate().isNull();
    case QMetaType::QTime: return v.toTime().isNull();
    case QMetaType::QDateTime: return v.toDateTime().isNull();
    default: return false;
    }
}

// The UTF-8 text stays in `kept` until the statement is reset, so SQLite need not copy it.
int bind_text(sqlite3_stmt *stmt, int index, const QString &text, std::vector<QByteArray> &kept)
{
    kept.push_back(text.toUtf8());
    const QByteArray &utf8 = kept.back();
    return sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_STATIC);
}

int bind_one(sqlite3_stmt *stmt, int index, const QVariant &v, std::vector<QByteArray> &kept)
{
    if (is_null_value(v))
        return sqlite3_bind_null(stmt, index);
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        return sqlite3_bind_blob(stmt, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QString: return bind_text(stmt, index, *static_cast<const QString *>(v.constData()), kept);
    case QMetaType::Int:
    case QMetaType::Bool: return sqlite3_bind_int(stmt, index, v.toInt());
    case QMetaType::Double: return sqlite3_bind_double(stmt, index, v.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong: return sqlite3_bind_int64(stmt, index, v.toLongLong());
    case QMetaType::QDateTime: return bind_text(stmt, index, v.toDateTime().toString(Qt::ISODateWithMs), kept);
    case QMetaType::QTime: return bind_text(stmt, index, v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")), kept);
    default: return bind_text(stmt, index, v.toString(), kept);
    }
}

} // namespace

SqliteStatement::SqliteStatement(sqlite3 *db, const QString &sql) : db_(db)
{
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db_, utf8.constData(), static_cast<int>(utf8.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db_);
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw DatabaseError(message);
    }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

void SqliteStatement::fail(int code)
{
    const std::string message = code == SQLITE_MISUSE && !stmt_ ? "empty statement" : sqlite3_errmsg(db_);
    reset();
    throw DatabaseError(message);
}

void SqliteStatement::bind(const QVector<QVariant> &values)
{
    if (!stmt_)
        return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    texts_.clear();
    const int count = sqlite3_bind_parameter_count(stmt_);
    texts_.reserve(size_t(count));
    for (int i = 0; i < values.size() && i < count; ++i) {
        const int rc = bind_one(stmt_, i + 1, values[i], texts_);
        if (rc != SQLITE_OK)
            fail(rc);
    }
}

bool SqliteStatement::step()
{
    if (!stmt_)
        return false; // only whitespace or a comment: nothing to run
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(rc);
}

int SqliteStatement::column_count() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

QVariant SqliteStatement::column(int index) const
{
    switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt_, index)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt_, index));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt_, index)),
                                   sqlite3_column_bytes(stmt_, index)));
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt_, index)),
                                          sqlite3_column_bytes(stmt_, index)));
    }
}

QByteArrayView SqliteStatement::text_view(int index) const
{
    const unsigned char *text = sqlite3_column_text(stmt_, index);
    return text ? QByteArrayView(reinterpret_cast<const char *>(text), sqlite3_column_bytes(stmt_, index))
                : QByteArrayView();
}

double SqliteStatement::real(int index) const { return sqlite3_column_double(stmt_, index); }

void SqliteStatement::reset()
{
    if (!stmt_)
        return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    texts_.clear();
}

void SqliteStatement::bind_null(int index)
{
    if (const int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK)
        fail(rc);
}

void SqliteStatement::bind_integer(int index, qint64 value)
{
    if (const int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK)
        fail(rc);
}

void SqliteStatement::bind_real(int index, double value)
{
    if (const int rc = sqlite3_bind_double(stmt_, index, value); rc != SQLITE_OK)
        fail(rc);
}

void SqliteStatement::bind_utf8(int index, std::string_view text)
{
    // A null pointer would bind NULL; an empty text stays an empty text.
    const char *data = text.data() ? text.data() : "";
    if (const int rc = sqlite3_bind_text(stmt_, index, data, static_cast<int>(text.size()), SQLITE_STATIC); rc != SQLITE_OK)
        fail(rc);
}

qint64 SqliteStatement::last_insert_id() const { return sqlite3_last_insert_rowid(db_); }

int SqliteStatement::changes() const { return sqlite3_changes(db_); }

sqlite3 *sqlite_handle(const QString &connection_name)
{
    const QSqlDatabase db = QSqlDatabase::database(connection_name, false);
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DatabaseError("the connection is not an SQLite connection");
    sqlite3 *raw = *static_cast<sqlite3 *const *>(handle.constData());
    if (!raw)
        throw DatabaseError("the connection is closed");
    return raw;
}
