#include "database/sqlite/sqlite_connection.h"

#include "database/db.h"
#include "database/sqlite/sqlite_statement.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlError>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

QString error_text(const QSqlError &error)
{
    // databaseText() is the store's own message; text() appends Qt's context.
    const QString db_text = error.databaseText();
    return db_text.isEmpty() ? error.text() : db_text;
}

QString next_connection_name()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("tavolix-session-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

} // namespace

SqliteConnection::SqliteConnection(const QString &path) : name_(next_connection_name()), path_(path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db.setDatabaseName(path);
    if (!db.open()) {
        const QString reason = error_text(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        throw DatabaseError(QStringLiteral("%1: %2").arg(path, reason).toStdString());
    }
    identity_ = FileIdentity::of(path);
}

SqliteConnection::~SqliteConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

void SqliteConnection::fail(const QString &context) const
{
    const QString reason = error_text(QSqlDatabase::database(name_, false).lastError());
    throw DatabaseError((reason.isEmpty() ? context : reason).toStdString());
}

std::unique_ptr<StoreStatement> SqliteConnection::prepare(const QString &sql)
{
    return std::make_unique<SqliteStatement>(sqlite_handle(name_), sql);
}

void SqliteConnection::execute(const QString &sql)
{
    SqliteStatement q(sqlite_handle(name_), sql);
    while (q.step()) {
    }
    q.reset();
}

void SqliteConnection::begin()
{
    if (!QSqlDatabase::database(name_, false).transaction())
        fail(QStringLiteral("cannot begin a transaction"));
}

void SqliteConnection::begin_writes()
{
    // The write lock from the start: every time the transaction stamps afterwards falls
    // after every other till's committed write and before any later one.
    execute(QStringLiteral("BEGIN IMMEDIATE"));
}

void SqliteConnection::commit()
{
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (!db.commit()) {
        const QString reason = error_text(db.lastError());
        db.rollback();
        throw DatabaseError(reason.toStdString());
    }
}

void SqliteConnection::rollback() { QSqlDatabase::database(name_, false).rollback(); }

bool SqliteConnection::usable() const
{
    return QSqlDatabase::database(name_, false).isOpen() && FileIdentity::of(path_).same_file(identity_);
}

QStringList SqliteConnection::first_column(const QString &sql, const QVector<QVariant> &binds)
{
    SqliteStatement q(sqlite_handle(name_), sql);
    q.bind(binds);
    QStringList out;
    while (q.step())
        out << q.column(0).toString();
    q.reset();
    return out;
}

QStringList SqliteConnection::table_names()
{
    return first_column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
}

QStringList SqliteConnection::index_names()
{
    return first_column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
}

QStringList SqliteConnection::column_names(const QString &table)
{
    return first_column(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
}

QStringList SqliteConnection::create_table_statements(const TableDefinition &table)
{
    return QStringList{table.create_sql} + table.index_sql;
}

void SqliteConnection::set_lock_wait(int milliseconds)
{
    execute(QStringLiteral("PRAGMA busy_timeout = %1").arg(milliseconds));
}
