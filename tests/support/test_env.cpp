/*
 * Gives a test its own data directory and database, on SQLite or a PostgreSQL server, and answers
 * modal windows from the event loop. A TestDataDir points the environment, the configuration and
 * the engine at its store; seed() then replaces that store with a copy of a template seeded once
 * per process. The modal helpers build on one another, down to the polling in on_next_modal. They
 * have to be armed before the call that opens the window, because a modal exec() keeps its caller
 * waiting while its own loop runs the timers.
 */
#include "support/test_env.h"

#include "config.h"
#include "database/db.h"
#include "database/seed.h"
#include "database/connection_pool.h"
#include "utils/settings_manager.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QCryptographicHash>
#include <QFile>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QString &template_path()
{
    static QString path;
    return path;
}

QTemporaryDir &template_dir()
{
    static QTemporaryDir dir;
    return dir;
}

QString &template_database()
{
    static QString name;
    return name;
}

// Runs one statement on the test server's maintenance database.
void run_on_server(const QByteArray &sql)
{
    // Both arrays end with a null entry, which is how libpq finds their length. Parameters not
    // listed here, such as host and user, come from the PG* environment.
    const char *keywords[] = {"dbname", "connect_timeout", nullptr};
    const char *values[] = {"postgres", "10", nullptr};
    PGconn *conn = PQconnectdbParams(keywords, values, 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        // Registered for the server store but run without one: nothing to test here.
        std::fprintf(stderr, "No PostgreSQL server for the tests (%s): skipped.\n", PQerrorMessage(conn));
        PQfinish(conn);
        // Ends the whole test process, not just the current test function.
        std::exit(77);
    }
    PGresult *r = PQexec(conn, sql.constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    // Copied before PQfinish, since the message belongs to the connection.
    const QByteArray error = PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
    if (!ok)
        qFatal("%s: %s", sql.constData(), error.constData());
}

} // namespace

bool test_store_is_server() { return qgetenv("TAVOLIX_TEST_STORE") == "postgresql"; }

QString unique_test_database_name()
{
    static int counter = 0;
    // In process 4711 the first two calls give tavolix_test_4711_1 and tavolix_test_4711_2; the
    // process id keeps test programs that run side by side apart.
    return QStringLiteral("tavolix_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

QString create_test_database(const QString &name, const QString &template_name)
{
    // The names go in unquoted, so they must be plain lower-case identifiers: PostgreSQL folds
    // capitals, and the URL returned below would then name another database.
    QByteArray sql = "CREATE DATABASE " + name.toUtf8();
    if (!template_name.isEmpty())
        sql += " TEMPLATE " + template_name.toUtf8();
    run_on_server(sql);
    return QStringLiteral("postgresql:///") + name;
}

void drop_test_database(const QString &name)
{
    // FORCE ends the sessions still connected to the database; without it one open connection
    // makes the drop fail.
    run_on_server("DROP DATABASE IF EXISTS " + name.toUtf8() + " WITH (FORCE)");
}

TestDataDir::TestDataDir()
{
    // The variable is set before the reload, which computes the paths from it.
    qputenv("TAVOLIX_DATA_DIR", dir_.path().toUtf8());
    Config::reload();
    Config::create_directories();
    make_directory(QDir(dir_.path()).filePath(QStringLiteral("database")));
    if (test_store_is_server()) {
        database_ = unique_test_database_name();
        locator_ = create_test_database(database_);
    } else {
        locator_ = Config::DATABASE_URI();
    }
    engine().setup(locator_);
    // The cache belongs to the process, not to the database, so a symbol read by an earlier test
    // would otherwise carry over.
    clear_currency_cache();
}

TestDataDir::~TestDataDir()
{
    clear_currency_cache();
    if (!database_.isEmpty()) {
        // A test may have pointed the engine elsewhere; the pool is drained only if it still
        // serves this database.
        if (engine().path() == locator_)
            ConnectionPool::instance().drain();
        drop_test_database(database_);
    }
}

QString TestDataDir::db_path() const { return QDir(dir_.path()).filePath(QStringLiteral("database/pos.db")); }

void TestDataDir::create_tables() { create_missing_tables(); }

void TestDataDir::seed()
{
    if (test_store_is_server()) {
        // A seeded database made once per process is the template of the later ones.
        if (template_database().isEmpty()) {
            const QString name = unique_test_database_name();
            engine().setup(create_test_database(name));
            seed_database();
            engine().setup(locator_); // drains the template's connections
            template_database() = name;
            // Registered after the static name was constructed, so the handler runs before that
            // string is destroyed.
            std::atexit([] { drop_test_database(template_database()); });
        }
        // The old database is replaced under the same name, so locator_ stays valid; pooled
        // connections to it have to go first.
        ConnectionPool::instance().drain();
        drop_test_database(database_);
        create_test_database(database_, template_database());
        clear_currency_cache();
        return;
    }
    if (template_path().isEmpty()) {
        const QString target = QDir(template_dir().path()).filePath(QStringLiteral("seeded.db"));
        // The engine leaves the test's own file only while the template is being seeded.
        const QString previous = engine().path();
        engine().setup(target);
        seed_database();
        engine().setup(previous);
        template_path() = target;
    }
    // QFile::copy does not overwrite, so the file opened by the constructor is removed first.
    QFile::remove(db_path());
    QFile::copy(template_path(), db_path());
    QFile(db_path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    clear_currency_cache();
}

bool nothing_holds_the_file()
{
    if (test_store_is_server()) {
        // No other connection to the test database is inside a transaction.
        Session probe(engine().path());
        // The probe's own backend is left out, and xact_start is null for idle connections, so
        // those do not count.
        const auto rows = probe.select_rows(QStringLiteral(
            "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
            "AND pid <> pg_backend_pid() AND xact_start IS NOT NULL"));
        return rows.front().value(0).toLongLong() == 0;
    }
    const QString name = QStringLiteral("lock-probe");
    bool free = false;
    {
        // The inner block ends the handle and its query before removeDatabase, which needs the
        // connection to be out of use.
        QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        probe.setDatabaseName(engine().path());
        // With no busy timeout a held lock makes BEGIN fail at once instead of waiting.
        probe.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (probe.open()) {
            QSqlQuery q(probe);
            free = q.exec(QStringLiteral("BEGIN EXCLUSIVE")) && q.exec(QStringLiteral("ROLLBACK"));
        }
        probe.close();
    }
    QSqlDatabase::removeDatabase(name);
    return free;
}

QByteArray file_bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray file_hash(const QString &path)
{
    // Read block by block: a test may hash a file larger than the memory it allows itself.
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return QByteArray();
    return hash.result();
}

void on_next_modal(std::function<void(QWidget *)> action, int timeout_ms)
{
    // The clock and the poll function are shared because the chain of timer shots outlives this
    // call.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action = std::move(action), clock, poll, timeout_ms]() {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            if (modal->isVisible()) {
                // No further shot is scheduled while the action runs, so a window opened by the
                // action needs a poll of its own.
                action(modal);
                *poll = nullptr; // break the cycle
                return;
            }
        }
        // When the time is up the chain just ends: the action is not run and no failure is
        // reported.
        if (clock->elapsed() > timeout_ms) {
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(5, [poll]() {
            if (*poll)
                (*poll)();
        });
    };
    QTimer::singleShot(0, [poll]() {
        if (*poll)
            (*poll)();
    });
}

void record_box(const QMessageBox *box, SeenMessageBox *seen)
{
    seen->seen = true;
    seen->title = box->windowTitle();
    seen->text = box->text();
    seen->icon = box->icon();
    seen->style_sheet = box->styleSheet();
    seen->text_format = box->textFormat();
}

void on_next_message_box(std::function<void(QMessageBox *)> action, int timeout_ms)
{
    on_next_modal(
        [action = std::move(action)](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                action(box);
            else
                modal->close();
        },
        timeout_ms);
}

void close_next_message_box(SeenMessageBox *seen, int timeout_ms)
{
    on_next_message_box(
        [seen](QMessageBox *box) {
            if (seen)
                record_box(box, seen);
            // A click, unlike a plain close, gives the code waiting on the box that button's
            // answer.
            QAbstractButton *button = box->defaultButton();
            if (!button && !box->buttons().isEmpty())
                button = box->buttons().first();
            if (button)
                button->click();
            else
                box->close();
        },
        timeout_ms);
}

std::unique_ptr<QTimer> stuck_loop_guard(int timeout_ms)
{
    auto guard = std::make_unique<QTimer>();
    guard->setSingleShot(true);
    QObject::connect(guard.get(), &QTimer::timeout, []() { QCoreApplication::exit(99); });
    guard->start(timeout_ms);
    // The caller owns the timer; destroying it cancels the exit.
    return guard;
}

// The handler applies to the whole process for as long as this object lives, and Qt calls the slot
// by its name.
ViewerCatcher::ViewerCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
ViewerCatcher::~ViewerCatcher() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
void ViewerCatcher::open(const QUrl &url) { urls << url; }
