#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

// Whether this run of the tests stores on a PostgreSQL server: CTest registers every
// store-touching test a second time with TAVOLIX_TEST_STORE=postgresql, and the
// server is the one of the PG* environment (pg_virtualenv makes one for the run).
bool test_store_is_server();

// Skips the current test function on the server store: for tests of the local file
// itself (its bytes, SQLite's triggers and hooks).
#define SKIP_ON_SERVER_STORE(why)                                                          \
    do {                                                                                   \
        if (test_store_is_server())                                                        \
            QSKIP(why);                                                                    \
    } while (false)

// A temporary data directory for one test: TAVOLIX_DATA_DIR points at it, the paths are
// computed again, the database engine opens its pos.db (on the server store: a new
// database of its own, dropped again at the end), and the currency cache is cleared.
// Removed again when the object dies.
class TestDataDir
{
public:
    TestDataDir();
    ~TestDataDir();
    TestDataDir(const TestDataDir &) = delete;
    TestDataDir &operator=(const TestDataDir &) = delete;

    QString path() const { return dir_.path(); }
    QString db_path() const;
    // The engine's locator: the file's path, or the server database's URL.
    QString locator() const { return locator_; }

    // Creates the tables and the first-run content. The bcrypt hash of the first seed of
    // the process is slow (cost 12), so later calls copy a seeded template file.
    void seed();
    // Creates the tables only.
    void create_tables();

private:
    QTemporaryDir dir_;
    QString database_; // on the server store
    QString locator_;
};

// A new, empty database on the test server and its URL; dropped with drop_test_database.
QString create_test_database(const QString &name, const QString &template_name = QString());
void drop_test_database(const QString &name);
// A database name unique to this process and call.
QString unique_test_database_name();

// True when no connection holds a lock or a transaction on the current test database: a
// fresh connection that does not wait gets the exclusive lock at once.
bool nothing_holds_the_file();

// A file's bytes, empty when it cannot be read; and their SHA-256, to tell whether a
// file changed.
QByteArray file_bytes(const QString &path);
QByteArray file_hash(const QString &path);

// Runs `action` on the next modal widget that appears (a message box, a dialog), from
// the event loop, polling until it shows up. The wait is generous: on a loaded or small
// machine a form can take seconds to appear, and a form nobody answers hangs the test.
void on_next_modal(std::function<void(QWidget *)> action, int timeout_ms = 30000);

struct SeenMessageBox
{
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString style_sheet;
    Qt::TextFormat text_format = Qt::AutoText;
};

// Records what a message box says into `seen`.
void record_box(const QMessageBox *box, SeenMessageBox *seen);

// Runs `action` on the next modal widget when it is a message box; any other modal widget
// is closed.
void on_next_message_box(std::function<void(QMessageBox *)> action, int timeout_ms = 30000);

// Closes the next message box with its default button (or its first one), recording
// what it said.
void close_next_message_box(SeenMessageBox *seen, int timeout_ms = 30000);

// Ends an event loop that nothing else ended within `timeout_ms`, with exit code 99, which
// no test expects; keep the timer alive while the loop runs.
std::unique_ptr<QTimer> stuck_loop_guard(int timeout_ms = 5000);

// Catches every request to open a local file in the desktop's viewer, so that no
// viewer is ever started by a test.
class ViewerCatcher : public QObject
{
    Q_OBJECT

public:
    ViewerCatcher();
    ~ViewerCatcher() override;

    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl &url);
};
