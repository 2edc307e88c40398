// Copies of the store: consistent while sales are stored, one a day, fourteen kept,
// never a partial file, and a failure that leaves the program running.

#include "database/db.h"
#include "services/backup_service.h"
#include "services/order_service.h"
#include "support/test_env.h"
#include "database/store_lock.h"
#include "utils/clock.h"
#include "utils/compressed_file.h"
#include "utils/file_identity.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QStorageInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <sstream>
#include <thread>

namespace {

// What a copy holds, read through a connection of its own.
struct CopyContents
{
    // Stays empty when the copy cannot be opened or checked, so a comparison with "ok" fails then
    // too.
    QString integrity;
    // -1 tells a query that failed, for instance because the table is missing, from an empty
    // table, which gives 0.
    qint64 orders = -1;
    qint64 lines = -1;
    bool whole_sales = false; // every order has all its lines (three each here)
};

// Opens the copy read-only, so that looking at it cannot change it, and leaves the defaults of
// CopyContents in place for whatever cannot be read. The callers compare fields and need no
// separate error path.
CopyContents read_copy(const QString &given)
{
    // A compressed copy is read from its content, written out beside the test.
    QTemporaryDir unpacked;
    // For a compressed copy this becomes a file inside the temporary directory, which is deleted
    // on return, after the connection has been closed.
    QString path = given;
    if (compressed_file::is_compressed(given)) {
        path = unpacked.filePath(QStringLiteral("content.db"));
        compressed_file::decompress(given, path);
    }
    // Qt replaces a connection when its name is used again, so each call takes a new number.
    static int counter = 0;
    const QString name = QStringLiteral("copy-reader-%1").arg(++counter);
    CopyContents c;
    {
        // The inner block ends the life of the database handle and its queries before
        // removeDatabase() is called; Qt warns that the connection is still in use if one of them
        // is left.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next())
                c.integrity = q.value(0).toString();
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM orders")) && q.next())
                c.orders = q.value(0).toLongLong();
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM order_items")) && q.next())
                c.lines = q.value(0).toLongLong();
            // Counts the orders that do not have exactly three lines. An order with no lines
            // counts as broken as well, since its inner count is 0; a store without orders counts
            // as whole.
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM orders o WHERE (SELECT COUNT(*) FROM order_items i"
                                      " WHERE i.order_id = o.id) <> 3"))
                && q.next())
                c.whole_sales = q.value(0).toLongLong() == 0;
        }
    }
    QSqlDatabase::removeDatabase(name);
    return c;
}

// Hidden files are listed so that a temporary file with a leading dot cannot go unnoticed. Folders
// are left out, and a missing folder gives an empty list just as an empty one does.
QStringList files_in(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Sets the date alone; the time fields keep the defaults of CivilTime.
CivilTime day(int year, int month, int d)
{
    CivilTime c;
    c.year = year;
    c.month = month;
    c.day = d;
    return c;
}

// Takes the first three products by id, so a sale of this cart has the three lines that
// read_copy() expects of a whole one. It needs a seeded store.
Cart three_lines()
{
    Session s = SessionLocal();
    Cart cart;
    for (const Product &p : s.query<Product>().order_by(QStringLiteral("id")).limit(3).all())
        cart.insert(p.id, CartEntry{p, 2});
    return cart;
}

// Stores one sale and tells whether an order came back. The amounts are fixed and agree with each
// other (100 + 5 = 105) but are not worked out from the cart, because these tests count orders and
// lines, not money.
bool sell(const Cart &cart)
{
    return OrderService::create_order(1, vocab::kTakeAway, std::nullopt, std::nullopt, cart, 100.0, 5.0, 0.0, 105.0,
                                      Payments::of(105.0, 0.0, 0.0))
        .first.has_value();
}

QString today_name(int days_from_now = 0)
{
    const QDate d = QDate::currentDate().addDays(days_from_now);
    return BackupService::daily_file_name(day(d.year(), d.month(), d.day()));
}

// Starts build/tavolix with its own data directory and stops it once `done` holds for
// the data directory (or a minute has passed). Returns its standard error and whether it
// was still running when it was stopped.
std::pair<QString, bool> run_until(const QString &data_dir, const std::function<bool(const QString &err)> &done)
{
    QProcess p;
    // Starts from the full environment and changes two entries: the data directory keeps the
    // program away from a real store, and the offscreen platform lets it start without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVOLIX_DATA_DIR"), data_dir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TAVOLIX_BINARY), {});
    if (!p.waitForStarted(10000))
        return {QStringLiteral("not started"), false};
    QString err;
    QElapsedTimer clock;
    clock.start();
    while (p.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        // Waits at most 50 ms for output, so that `done` is asked again even when the program
        // prints nothing. A condition that looks at files instead of the error text depends on
        // this.
        p.waitForReadyRead(50);
        err += QString::fromUtf8(p.readAllStandardError());
        // Read and dropped, so that the output does not pile up in the QProcess buffer.
        p.readAllStandardOutput();
        if (done(err))
            break;
    }
    // Has to be taken before kill(), after which the process would count as stopped in any case.
    const bool running = p.state() == QProcess::Running;
    p.kill();
    p.waitForFinished(5000);
    // Picks up what was written between the last reading and the end, so that the caller's checks
    // see the whole text.
    return {err + QString::fromUtf8(p.readAllStandardError()), running};
}

// A store copy named for `name` in `folder`: compressed when the name ends in ".zst".
void put_copy(const QString &db_path, const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name;
    if (name.endsWith(QLatin1String(".zst")))
        compressed_file::compress(db_path, path);
    else
        QFile::copy(db_path, path);
}

void write_text(const QString &path, const QByteArray &bytes)
{
    // Opening for writing truncates, so an existing file is replaced; the bytes are flushed when
    // the QFile goes out of scope.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Days from 2026-12-21 as daily copy names.
QString name_of_day(int days_from_21st, bool compressed = true)
{
    // Negative numbers are older days: -14 gives 2026-12-07, and 11 runs over the year's end to
    // 2027-01-01.
    const QDate d = QDate(2026, 12, 21).addDays(days_from_21st);
    const QString name = BackupService::daily_file_name(day(d.year(), d.month(), d.day()));
    // Cutting the four characters of ".zst" turns the name of a compressed copy into that of a
    // plain one.
    return compressed ? name : name.chopped(4);
}

// Limits the size of any file this process writes, for as long as it lives: writing past
// it fails as on a full disk.
class FileSizeLimit
{
public:
    // Lowers just the soft limit. The hard limit stays, so the destructor can raise the soft one
    // again without special rights.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // By default this signal ends the process at the first write past the limit. When it is
        // ignored, the write returns an error instead, which is what the tests want to see
        // handled.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Puts the limit back before the signal handler; the other way round, a write in between could
    // still end the process.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

// Makes the store's file larger than the free space of its file system, without using
// any: the rest of the file is a hole that SQLite never reads.
bool make_store_larger_than_the_disk(const QString &db_path)
{
    // Extends the file to the free space plus 1 GiB, so even a copy of the bare file size cannot
    // fit. It returns false when the free space is zero or unknown, or when the file cannot be
    // opened or extended, and the caller then stops.
    QFile f(db_path);
    const qint64 free = QStorageInfo(QFileInfo(db_path).absolutePath()).bytesAvailable();
    return free > 0 && f.open(QIODevice::ReadWrite) && f.resize(free + qint64(1) * 1024 * 1024 * 1024);
}

} // namespace

// The slots drive BackupService directly, DailyBackup through its worker, or the built program as
// a process, and judge the result by opening the copies and listing the folders. Where a test
// depends on certain file names, the date is passed in and not taken from the system clock.
class TestBackupService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A sale flushed but not yet committed is not in the copy; once committed, all of it is.
    void copy_holds_all_or_none_of_a_sale_in_progress()
    {
        TestDataDir dir;
        dir.seed();
        const QString copy = dir.path() + QStringLiteral("/copy.db");
        Session writer = SessionLocal();
        Order order;
        order.invoice_no = QStringLiteral("INV-1");
        order.order_type = vocab::kTakeAway;
        // add() hands back a reference to the order held by the session. The flush below gives
        // that order its id, which the three lines need before they can be added.
        Order &stored = writer.add(order);
        writer.flush();
        for (int i = 1; i <= 3; ++i) {
            OrderItem item;
            item.order_id = stored.id;
            item.product_id = i;
            writer.add(item);
        }
        writer.flush(); // the write transaction is open

        // The copy has to succeed although another connection has a write transaction open, and it
        // has to show the store as it was before that transaction.
        BackupService::write_copy(dir.db_path(), copy);
        CopyContents before = read_copy(copy);
        QCOMPARE(before.integrity, QStringLiteral("ok"));
        QCOMPARE(before.orders, qint64(0));
        QCOMPARE(before.lines, qint64(0));

        writer.commit();
        BackupService::write_copy(dir.db_path(), copy); // replaces the earlier copy
        const CopyContents after = read_copy(copy);
        QCOMPARE(after.integrity, QStringLiteral("ok"));
        QCOMPARE(after.orders, qint64(1));
        QCOMPARE(after.lines, qint64(3));
        // The store lies in a folder of its own, so anything else listed here would be a leftover
        // of the copying, such as a temporary file or a journal.
        QCOMPARE(files_in(dir.path()), QStringList{QStringLiteral("copy.db")});
    }

    // Copies taken on a worker while the till stores sales: each one is sound and holds
    // every sale whole or not at all, and no sale fails for the copying.
    void copies_taken_while_sales_are_stored()
    {
        TestDataDir dir;
        dir.seed();
        qint64 second = 1767225600;
        // Each reading of the clock moves it on by one second, so that the sales do not share a
        // time. Timestamp counts microseconds, hence the factor.
        ScopedClockOverride clock([&second] { return Timestamp{(second++) * 1000000}; });
        const Cart cart = three_lines();
        {
            // A store of some hundred pages, so that a copy takes many steps and the
            // sales stored between them start it over.
            Session s = SessionLocal();
            // 400 descriptions of 2000 characters come to about 800 kB.
            for (int i = 0; i < 400; ++i) {
                Product p;
                p.name = QStringLiteral("Filler %1").arg(i);
                p.description = QString(2000, QLatin1Char('x'));
                s.add(p);
            }
            s.commit();
        }
        const QString folder = dir.path() + QStringLiteral("/copies");
        QVERIFY(QDir().mkpath(folder));

        // The flag and the failure count are used by both threads and so are atomic. The number of
        // copies is a plain int: the worker alone touches it until join(), and the test reads it
        // afterwards.
        std::atomic<bool> selling{true};
        std::atomic<int> failures{0};
        int copies = 0;
        std::thread worker([&] {
            // Goes on as long as sales are being made, but takes at least three copies even if the
            // sales are over sooner.
            while (selling.load() || copies < 3) {
                try {
                    BackupService::write_copy(dir.db_path(), folder + QStringLiteral("/copy-%1.db").arg(copies));
                } catch (const std::exception &) {
                    // The exception has to be caught inside the thread; one that left it would end
                    // the whole test program.
                    ++failures;
                }
                ++copies;
            }
        });
        int sold = 0;
        for (int i = 0; i < 40; ++i)
            sold += sell(cart) ? 1 : 0;
        selling = false;
        worker.join();

        QCOMPARE(sold, 40);
        QCOMPARE(failures.load(), 0);
        for (int i = 0; i < copies; ++i) {
            const CopyContents c = read_copy(folder + QStringLiteral("/copy-%1.db").arg(i));
            QCOMPARE(c.integrity, QStringLiteral("ok"));
            QVERIFY(c.whole_sales);
            // Also catches the opposite of an incomplete sale: lines in the copy whose order is
            // missing, which the query for whole sales does not look at.
            QCOMPARE(c.lines, c.orders * 3);
        }
        QCOMPARE(read_copy(folder + QStringLiteral("/copy-%1.db").arg(copies - 1)).orders, qint64(40));
        QCOMPARE(files_in(folder).size(), copies); // no temporary file left
    }

    void fifteenth_daily_copy_removes_the_oldest()
    {
        TestDataDir dir;
        dir.seed();
        const QString folder = BackupService::backups_dir();
        QCOMPARE(folder, dir.path() + QStringLiteral("/backups"));
        QVERIFY(QDir().mkpath(folder));
        // Makes the fourteen days from 17 to 30 November, the first seven plain and the rest
        // compressed.
        for (int d = 1; d <= 14; ++d) {
            // The first week as plain copies, as the versions before compression wrote them.
            const QString name = BackupService::daily_file_name(day(2026, 11, 16 + d));
            if (d <= 7)
                QFile::copy(dir.db_path(), folder + QLatin1Char('/') + name.chopped(4));
            else
                compressed_file::compress(dir.db_path(), folder + QLatin1Char('/') + name);
        }
        // Files the program did not write are never removed.
        for (const QString &other : {QStringLiteral("notes.txt"), QStringLiteral("pos-before-upgrade.db")}) {
            QFile f(folder + QLatin1Char('/') + other);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The pattern leaves out the two foreign files, so the count is that of the dated copies
        // alone.
        QStringList daily = QDir(folder).entryList({QStringLiteral("pos-2026-*")}, QDir::Files, QDir::Name);
        QCOMPARE(daily.size(), 14);
        const QString oldest = daily.first();
        // With year, month and day in this order, sorting by name is sorting by date. The oldest
        // is a plain copy, so plain and compressed ones have to be counted as one series.
        QCOMPARE(oldest, QStringLiteral("pos-2026-11-17.db"));

        // The new copy is the fifteenth, and the one of 17 November has to go for it. The return
        // value is true because a copy was written.
        QVERIFY(BackupService::daily_backup(dir.db_path(), folder, day(2026, 12, 5)));
        daily = QDir(folder).entryList({QStringLiteral("pos-2026-*")}, QDir::Files, QDir::Name);
        QCOMPARE(daily.size(), 14);
        QVERIFY(!daily.contains(oldest));
        QCOMPARE(daily.last(), QStringLiteral("pos-2026-12-05.db.zst"));
        const QString written = folder + QStringLiteral("/pos-2026-12-05.db.zst");
        QVERIFY(compressed_file::is_compressed(written));
        // The compressed copy has to take less than a quarter of the store's size.
        QVERIFY(QFileInfo(written).size() * 4 < QFileInfo(dir.db_path()).size());
        QCOMPARE(read_copy(written).integrity, QStringLiteral("ok"));
        QCOMPARE(read_copy(written).orders, qint64(0));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/notes.txt")));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/pos-before-upgrade.db")));

        // At most one copy a day: a later start on the same day leaves it as it is.
        const QByteArray hash = file_hash(written);
        {
            Session s = SessionLocal();
            // Changes the store, so that a second copy would differ from the first; with the same
            // content an equal hash would prove little.
            s.execute(QStringLiteral("UPDATE settings SET value = 'Changed' WHERE key = 'restaurant_name'"));
            s.commit();
        }
        QVERIFY(!BackupService::daily_backup(dir.db_path(), folder, day(2026, 12, 5)));
        QCOMPARE(file_hash(written), hash);
        // A plain copy of the day, as an earlier version of the program wrote it, counts too.
        QVERIFY(QFile::rename(written, written.chopped(4)));
        QVERIFY(!BackupService::daily_backup(dir.db_path(), folder, day(2026, 12, 5)));
        // The plain copy already stands for the day, so no compressed one may appear beside it.
        QVERIFY(!QFileInfo::exists(written));
    }

    void failed_copy_leaves_no_file_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("no database") << "no database";
        QTest::newRow("stopped") << "stopped";
        QTest::newRow("target folder missing") << "no folder";
        QTest::newRow("target is a folder") << "folder";
    }
    void failed_copy_leaves_no_file()
    {
        QFETCH(QString, how);
        TestDataDir dir;
        dir.seed();
        const QString folder = dir.path() + QStringLiteral("/copies");
        QVERIFY(QDir().mkpath(folder));
        QString source = dir.db_path();
        QString target = folder + QStringLiteral("/copy.db");
        // The stop flag is set before the call in the "stopped" row, so the outcome does not
        // depend on timing.
        std::atomic<bool> stop{how == QLatin1String("stopped")};
        if (how == QLatin1String("no database"))
            source = dir.path() + QStringLiteral("/database/missing.db");
        if (how == QLatin1String("no folder"))
            target = folder + QStringLiteral("/not-there/copy.db");
        // A folder with something in it stands where the copy has to go. files_in() does not list
        // folders, so the list expected below is empty for this row too.
        if (how == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));

        QVERIFY_THROWS_EXCEPTION(BackupError, BackupService::write_copy(source, target, &stop));
        QCOMPARE(files_in(folder), QStringList());
        // SQLite creates a missing database when it is opened in the usual way. The source has to
        // be opened so that this cannot happen, or a wrong path would leave an empty store behind.
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/database/missing.db")));
    }

    // The worker reports a folder it cannot use and its owner goes on.
    void daily_backup_failure_is_reported_data()
    {
        QTest::addColumn<bool>("folder_is_a_file");
        QTest::newRow("backups is a file") << true;
        QTest::newRow("database missing") << false;
    }
    void daily_backup_failure_is_reported()
    {
        QFETCH(bool, folder_is_a_file);
        TestDataDir dir;
        dir.seed();
        const QString folder = BackupService::backups_dir();
        QString source = dir.db_path();
        // One row blocks the target by putting a file where the folder belongs; the other leaves
        // the folder usable and names a store that does not exist.
        if (folder_is_a_file) {
            QFile f(folder);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {
            source += QStringLiteral(".gone");
        }
        DailyBackup backup(source, folder);
        // The spy is connected before the start, so that a quick failure cannot be missed.
        QSignalSpy finished(&backup, &DailyBackup::finished);
        backup.start(Clock::now_utc());
        backup.start(Clock::now_utc()); // at most once per run
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).toBool(), false);
        QVERIFY(!finished.first().at(1).toString().isEmpty());
        // Holds whether the folder was not created at all or is left empty, as files_in() gives
        // the same answer for both.
        if (!folder_is_a_file)
            QCOMPARE(files_in(folder), QStringList());
    }

    void daily_backup_on_its_worker()
    {
        TestDataDir dir;
        dir.seed();
        const QString folder = BackupService::backups_dir();
        DailyBackup backup(dir.db_path(), folder);
        QSignalSpy finished(&backup, &DailyBackup::finished);
        backup.start(Timestamp::from_civil(day(2026, 12, 20)) /* midnight UTC */);
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().at(0).toBool(), true);
        QCOMPARE(finished.first().at(1).toString(), QString());
        // Midnight UTC is still 19 December in time zones west of Greenwich, so the copy is
        // counted and its date is left open.
        QCOMPARE(QDir(folder).entryList({QStringLiteral("pos-*.db.zst")}).size(), 1);
    }

    void backup_now_command_data()
    {
        QTest::addColumn<QString>("file");    // relative to the test's data directory
        QTest::addColumn<QString>("setup");   // what `file` is made before the command
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("message"); // the line on out or err, %1 the data directory
        QTest::addColumn<QString>("copy");    // where the copy lands; empty: nowhere
        const QString written = QStringLiteral("Backup written to %1/");
        const QString itself = QStringLiteral("The backup cannot replace the database itself.");
        QTest::newRow("new file") << "copy.db" << "" << 0 << written + "copy.db" << "copy.db";
        QTest::newRow("existing file replaced") << "old.db" << "" << 0 << written + "old.db" << "old.db";
        QTest::newRow("compressed") << "copy.db.zst" << "" << 0 << written + "copy.db.zst" << "copy.db.zst";
        QTest::newRow("missing folder") << "nowhere/copy.db" << "" << 1
                                        << "The backup could not be written: %1/nowhere/copy.db: unable to open database file"
                                        << "";
        QTest::newRow("the database itself") << "database/pos.db" << "" << 1 << itself << "";
        // The path differs from that of the store but the file is the same, so comparing names is
        // not enough to refuse it.
        QTest::newRow("the database through another name") << "other-name.db" << "hard link" << 1 << itself << "";
        // SQLite takes a file of this name for the rollback journal of the store, so a copy must
        // not be put there even while no such file exists.
        QTest::newRow("the database's journal") << "database/pos.db-journal" << "" << 1 << itself << "";
        QTest::newRow("a folder") << "database" << "" << 1 << "The backup needs a file name." << "";
        // The message names the place the link leads to, not the link. In the next row a chain of
        // two links is followed to its end in the same way.
        QTest::newRow("link to a new file") << "usblink" << "link" << 0 << written + "usb/pos-copy.db" << "usb/pos-copy.db";
        QTest::newRow("link to a link to an old file") << "usblink" << "link to link" << 0 << written + "usb/hop"
                                                       << "usb/hop";
        QTest::newRow("a FIFO") << "fifo" << "fifo" << 1 << "The backup cannot replace %1/fifo: it is not a regular file."
                                << "";
        QTest::newRow("link to a FIFO") << "fifolink" << "link to fifo" << 1
                                        << "The backup cannot replace %1/fifo: it is not a regular file." << "";
    }
    void backup_now_command()
    {
        QFETCH(QString, file);
        QFETCH(QString, setup);
        QFETCH(int, exit_code);
        QFETCH(QString, message);
        QFETCH(QString, copy);
        TestDataDir dir;
        dir.seed();
        const QString target = dir.path() + QLatin1Char('/') + file;
        {
            // Made for all rows: it is the file to be replaced in one of them and the older copy
            // behind the links in another.
            QFile old(dir.path() + QStringLiteral("/old.db"));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("not a database");
        }
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("usb")));
        if (setup == QLatin1String("hard link"))
            QVERIFY(::link(QFile::encodeName(dir.db_path()).constData(), QFile::encodeName(target).constData()) == 0);
        if (setup == QLatin1String("link"))
            QVERIFY(QFile::link(QStringLiteral("usb/pos-copy.db"), target)); // relative, to a file not there yet
        if (setup == QLatin1String("link to link")) {
            // usblink -> usb/pos-copy.db -> hop, an older copy
            QVERIFY(QFile::copy(dir.path() + QStringLiteral("/old.db"), dir.path() + QStringLiteral("/usb/hop")));
            QVERIFY(QFile::link(QStringLiteral("hop"), dir.path() + QStringLiteral("/usb/pos-copy.db")));
            QVERIFY(QFile::link(QStringLiteral("usb/pos-copy.db"), target));
        }
        // Both FIFO rows need the pipe itself; the second also gets a link to it and uses that
        // link as the target.
        if (setup == QLatin1String("fifo") || setup == QLatin1String("link to fifo"))
            QVERIFY(::mkfifo(QFile::encodeName(dir.path() + QStringLiteral("/fifo")).constData(), 0644) == 0);
        if (setup == QLatin1String("link to fifo"))
            QVERIFY(QFile::link(dir.path() + QStringLiteral("/fifo"), target));
        // Listed after the set-up, so that any difference later on comes from the command.
        const QStringList before = files_in(dir.path());
        const QByteArray db_before = file_hash(dir.db_path());

        std::ostringstream out;
        std::ostringstream err;
        QCOMPARE(BackupService::run_backup_now(dir.db_path(), target, out, err), exit_code);
        // The replacement is limited to texts with a placeholder, since QString::arg() prints a
        // warning when it finds none.
        if (message.contains(QLatin1String("%1")))
            message = message.arg(dir.path());
        QCOMPARE(QString::fromStdString(exit_code == 0 ? out.str() : err.str()), message + QLatin1Char('\n'));
        QCOMPARE(QString::fromStdString(exit_code == 0 ? err.str() : out.str()), QString());
        if (!copy.isEmpty()) {
            const CopyContents c = read_copy(dir.path() + QLatin1Char('/') + copy);
            QCOMPARE(c.integrity, QStringLiteral("ok"));
            QCOMPARE(c.orders, qint64(0));
            // The ending of the target's name decides the form: ".zst" gives a compressed copy,
            // anything else here a plain one.
            QCOMPARE(compressed_file::is_compressed(dir.path() + QLatin1Char('/') + copy), copy.endsWith(QLatin1String(".zst")));
        }
        // Links stay links, a FIFO stays a FIFO, and the store is as it was.
        QCOMPARE(QFileInfo(target).isSymLink(), setup.startsWith(QLatin1String("link")));
        if (setup.contains(QLatin1String("fifo")))
            QCOMPARE(kind_of(dir.path() + QStringLiteral("/fifo")), FileKind::Other);
        QCOMPARE(file_hash(dir.db_path()), db_before);
        if (exit_code != 0)
            QCOMPARE(files_in(dir.path()), before);
        // The copy went to the place the link points to, and no temporary file stayed next to it.
        if (setup == QLatin1String("link"))
            QCOMPARE(files_in(dir.path() + QStringLiteral("/usb")), QStringList{QStringLiteral("pos-copy.db")});
    }

    // The store's folder mounted a second time elsewhere: another path, the same file.
    // Needs the right to mount (root in a container or CI machine); skipped otherwise.
    void backup_now_refuses_the_store_through_a_bind_mount()
    {
        TestDataDir dir;
        dir.seed();
        const QString bound = dir.path() + QStringLiteral("/bound");
        QVERIFY(QDir().mkpath(bound));
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("--bind"), dir.path() + QStringLiteral("/database"), bound});
        if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
            QSKIP("no right to mount here");
        // Unmounts even when a failed check leaves the slot early. It is declared after the test
        // directory and so runs before that one is removed; otherwise the removal would meet a
        // folder that is still mounted. The pointer just has to be non-null for the deleter to
        // run, and the deleter does not use it.
        const std::unique_ptr<void, std::function<void(void *)>> unmount(&mount, [&bound](void *) {
            QProcess::execute(QStringLiteral("umount"), {bound});
        });
        const QByteArray before = file_hash(dir.db_path());
        // Makes sure of the premise first: both paths lead to the same file as far as FileIdentity
        // can tell.
        QCOMPARE(FileIdentity::of(bound + QStringLiteral("/pos.db")).same_file(FileIdentity::of(dir.db_path())), true);
        // On a case-sensitive file system "POS.db" does not exist, and neither does the journal
        // here, yet both names have to be refused.
        for (const QString &name : {QStringLiteral("pos.db"), QStringLiteral("POS.db"), QStringLiteral("pos.db-journal")}) {
            std::ostringstream out;
            std::ostringstream err;
            QCOMPARE(BackupService::run_backup_now(dir.db_path(), bound + QLatin1Char('/') + name, out, err), 1);
            QCOMPARE(QString::fromStdString(err.str()), QStringLiteral("The backup cannot replace the database itself.\n"));
        }
        QCOMPARE(file_hash(dir.db_path()), before);
        // The refused names must not have been created on the way either.
        QCOMPARE(files_in(bound), QStringList{QStringLiteral("pos.db")});
        QVERIFY(sell(three_lines())); // the till's next sale still finds a writable store
    }

    // Only files named for a real date that hold a copy of a store count; the copy just
    // written stays whatever the other names say; nothing else is touched.
    void keeping_fourteen_copies_data()
    {
        QTest::addColumn<QList<int>>("copies");  // days from 2026-12-21 (negative: older)
        QTest::addColumn<QList<int>>("removed"); // which of them go
        // Fourteen copies from 7 to 20 December; with the one of the 21st there are fifteen, so
        // the oldest goes.
        QList<int> fortnight;
        for (int d = -14; d < 0; ++d)
            fortnight << d;
        QTest::newRow("a fortnight before today") << fortnight << QList<int>{-14};
        // Fourteen copies dated 20 January to 2 February 2027, all later than today's. By date
        // today's copy would be the one to go, but it was just written and has to stay, so the
        // earliest of the others goes instead.
        QList<int> future; // the clock was set back by a month
        for (int d = 30; d < 44; ++d)
            future << d;
        QTest::newRow("clock set back") << future << QList<int>{30};
        // Day 11 is 1 January 2027. Together with today's there are four copies, so a date in the
        // future is no reason to remove anything.
        QTest::newRow("one stray copy of next year") << QList<int>{11, -1, -2} << QList<int>{};
        QTest::newRow("fewer than fourteen") << QList<int>{-3, -2, -1} << QList<int>{};
    }
    void keeping_fourteen_copies()
    {
        QFETCH(QList<int>, copies);
        QFETCH(QList<int>, removed);
        TestDataDir dir;
        dir.seed();
        const QString folder = BackupService::backups_dir();
        QVERIFY(QDir().mkpath(folder));
        // Even days are compressed and odd ones plain. For negative odd days the remainder is -1,
        // which is not 0 either, so the rule holds for them too.
        for (int d : copies)
            put_copy(dir.db_path(), folder, name_of_day(d, d % 2 == 0)); // plain and compressed alike
        // What is not a copy: an impossible date, a file that is no store, a damaged
        // compressed file, a link, a folder, and a file of the operator's own.
        QTemporaryDir elsewhere;
        put_copy(dir.db_path(), folder, QStringLiteral("pos-1999-99-99.db"));
        put_copy(dir.db_path(), folder, QStringLiteral("pos-2026-02-30.db.zst"));
        write_text(folder + QStringLiteral("/pos-2026-01-01.db"), "notes, not a database");
        write_text(folder + QStringLiteral("/pos-2026-01-02.db.zst"), QByteArray("\x28\xb5\x2f\xfd garbage", 14));
        put_copy(dir.db_path(), elsewhere.path(), QStringLiteral("kept.db"));
        // The link has a valid name and leads to a real copy, so being a link is all that keeps it
        // from counting.
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("kept.db")), folder + QStringLiteral("/pos-2026-01-03.db")));
        QVERIFY(QDir(folder).mkdir(QStringLiteral("pos-2026-01-04.db")));
        write_text(folder + QStringLiteral("/pos-2026-01-05.db.zst.txt"), "mine");
        // Lists everything in the folder and then takes the copies of this row out, which leaves
        // what the backup must not touch.
        QStringList others = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
        for (int d : copies)
            others.removeAll(name_of_day(d, d % 2 == 0));
        QHash<QString, QByteArray> hashes;
        // Content is recorded along with the names, so that a file that was overwritten shows up
        // as well as one that was removed.
        for (const QString &name : others)
            hashes.insert(name, file_hash(folder + QLatin1Char('/') + name));

        QVERIFY(BackupService::daily_backup(dir.db_path(), folder, day(2026, 12, 21)));

        // Builds the whole folder as it has to look: the untouched entries, today's copy and the
        // copies not marked as removed. Comparing full lists also finds entries nobody expected.
        QStringList expected = others;
        expected << name_of_day(0);
        for (int d : copies)
            if (!removed.contains(d))
                expected << name_of_day(d, d % 2 == 0);
        expected.sort();
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name),
                 expected);
        for (const QString &name : others)
            QCOMPARE(file_hash(folder + QLatin1Char('/') + name), hashes.value(name));
        QVERIFY(QFileInfo(folder + QStringLiteral("/pos-2026-01-03.db")).isSymLink());
        QCOMPARE(read_copy(folder + QLatin1Char('/') + name_of_day(0)).integrity, QStringLiteral("ok"));

        // A file in the way of today's copy that is no copy is left alone and reported.
        QVERIFY(QFile::remove(folder + QLatin1Char('/') + name_of_day(0)));
        write_text(folder + QLatin1Char('/') + name_of_day(0), "mine");
        // The text file may neither be overwritten nor be taken for today's copy; the second would
        // give false instead of an exception.
        QVERIFY_THROWS_EXCEPTION(BackupError, BackupService::daily_backup(dir.db_path(), folder, day(2026, 12, 21)));
        QCOMPARE(file_bytes(folder + QLatin1Char('/') + name_of_day(0)), QByteArray("mine"));
    }

    // A step that fails reports SQLite's own reason for it, and leaves no file.
    void failed_step_gives_sqlite_reason_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("plain") << "copy.db" << "disk I/O error";
        // Repeated characters compress to far less than the size limit, so SQLite's reason in this
        // row means that the limit was met while the plain pages were written, before the
        // compression.
        QTest::newRow("compressed") << "copy.db.zst" << "disk I/O error";
    }
    void failed_step_gives_sqlite_reason()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        TestDataDir dir;
        dir.seed();
        {
            Session s = SessionLocal();
            for (int i = 0; i < 200; ++i) {
                Product p;
                p.name = QStringLiteral("Filler %1").arg(i);
                p.description = QString(4000, QLatin1Char('x'));
                s.add(p);
            }
            s.commit();
        }
        const QString folder = dir.path() + QStringLiteral("/copies");
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QLatin1Char('/') + name;
        // Declared outside the block, so that the limit is lifted again before the checks run,
        // which may write output of their own.
        QString what;
        {
            FileSizeLimit limit(256 * 1024); // the store is about 900 kB
            try {
                BackupService::write_copy(dir.db_path(), target);
            } catch (const BackupError &e) {
                what = QString::fromUtf8(e.what());
            }
        }
        // The text has the target as the caller gave it, and not the name of some temporary file.
        QCOMPARE(what, QStringLiteral("%1: %2").arg(target, reason));
        QCOMPARE(files_in(folder), QStringList());
    }

    // Too little room: no copy, no partial file, the reason says so; --backup-now ends
    // with exit code 1.
    void copy_skipped_when_space_is_short()
    {
        TestDataDir dir;
        dir.seed();
        const QString folder = BackupService::backups_dir();
        QVERIFY(make_store_larger_than_the_disk(dir.db_path()));
        try {
            BackupService::daily_backup(dir.db_path(), folder, day(2026, 12, 21));
            QFAIL("a copy was written");
        } catch (const BackupError &e) {
            const QString what = QString::fromUtf8(e.what());
            // Checks the beginning and the end of the message alone, as the sizes in between
            // depend on the machine.
            QVERIFY2(what.startsWith(QStringLiteral("not enough free space in %1: ").arg(folder)) && what.endsWith(QLatin1String(" MB free")),
                     qPrintable(what));
        }
        QCOMPARE(files_in(folder), QStringList());
        std::ostringstream out;
        std::ostringstream err;
        // The command takes the other way to the same refusal: here the folder in the message is
        // that of the target file, and the error becomes an exit code.
        QCOMPARE(BackupService::run_backup_now(dir.db_path(), dir.path() + QStringLiteral("/copy.db"), out, err), 1);
        QVERIFY2(QString::fromStdString(err.str()).startsWith(QStringLiteral("The backup could not be written: not enough free space in %1: ").arg(dir.path())),
                 err.str().c_str());
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/copy.db")));
    }

    // A till left on for days takes a copy on each new date; a failure is tried again
    // after an hour, and on the next date at once.
    void daily_copy_whenever_the_date_changes()
    {
        TestDataDir dir;
        dir.seed();
        const QString folder = BackupService::backups_dir();
        DailyBackup backup(dir.db_path(), folder);
        QSignalSpy finished(&backup, &DailyBackup::finished);
        const Timestamp noon = Timestamp::from_civil({2026, 12, 20, 12, 0, 0, 0});
        const qint64 hour = qint64(3600) * 1000000;
        // Counts hours from noon on 20 December, so 24 is noon on the 21st; fractions such as 48.5
        // give half hours.
        const auto at = [&](double hours) { return Timestamp{noon.usec + qint64(hours * double(hour))}; };
        // Sums up one attempt in a word. "no result" also covers more than one signal for a single
        // start, and an empty error text means that the copy was made.
        const auto run = [&](Timestamp when) {
            const int before = finished.size();
            if (!backup.start(when))
                return QStringLiteral("not started");
            if (!finished.wait(30000) || finished.size() != before + 1)
                return QStringLiteral("no result");
            return finished.last().at(1).toString().isEmpty() ? QStringLiteral("copied") : QStringLiteral("failed");
        };
        QCOMPARE(run(at(0)), QStringLiteral("copied"));
        QCOMPARE(run(at(6)), QStringLiteral("not started"));
        QCOMPARE(run(at(24)), QStringLiteral("copied"));
        QCOMPARE(files_in(folder), (QStringList{QStringLiteral("pos-2026-12-20.db.zst"), QStringLiteral("pos-2026-12-21.db.zst")}));

        // The folder becomes unusable: a failure, not tried again within the hour.
        QVERIFY(QDir(folder).removeRecursively());
        write_text(folder, "in the way");
        QCOMPARE(run(at(48)), QStringLiteral("failed"));
        QCOMPARE(run(at(48.5)), QStringLiteral("not started"));
        // This is 1.1 hours after the failure at 48, so the hour is over and the copy is tried
        // again; the folder is still blocked.
        QCOMPARE(run(at(49.1)), QStringLiteral("failed"));
        QVERIFY(QFile::remove(folder));
        // The folder would be usable again, but only 0.4 hours have passed since the failure at
        // 49.1. The hour counts from the latest failure, not from the first of the day.
        QCOMPARE(run(at(49.5)), QStringLiteral("not started"));
        QCOMPARE(run(at(72)), QStringLiteral("copied")); // the next date
        // There is no copy for the 22nd, since both tries on that date failed, and the earlier
        // ones went with the folder.
        QCOMPARE(files_in(folder), QStringList{QStringLiteral("pos-2026-12-23.db.zst")});
    }

    // A copy goes back in place, plain or compressed, and the replaced store is kept.
    void restore_puts_a_copy_in_place_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "copy.db";
        QTest::newRow("compressed") << "copy.db.zst";
        // The content is compressed but the name does not say so, so a restore has to tell the
        // form from the content.
        QTest::newRow("compressed under another name") << "copy.bak";
    }
    void restore_puts_a_copy_in_place()
    {
        QFETCH(QString, name);
        TestDataDir dir;
        dir.seed();
        const QString copy = dir.path() + QLatin1Char('/') + name;
        std::ostringstream ignored;
        // The compressed copy is made in all rows, and the other two forms are derived from it,
        // one by unpacking and one by renaming.
        QCOMPARE(BackupService::run_backup_now(dir.db_path(), dir.path() + QStringLiteral("/copy.db.zst"), ignored, ignored), 0);
        if (name != QLatin1String("copy.db.zst")) {
            if (name == QLatin1String("copy.db"))
                compressed_file::decompress(dir.path() + QStringLiteral("/copy.db.zst"), copy);
            else
                QVERIFY(QFile::rename(dir.path() + QStringLiteral("/copy.db.zst"), copy));
        }
        QVERIFY(sell(three_lines())); // after the copy: the restore takes the store back before it
        // A leftover of this kind has to be cleared away by the next restore; the list of files at
        // the end does not contain it.
        write_text(dir.path() + QStringLiteral("/database/.pos.db.restore-k3x9"), "left by a restore cut short");
        // Taken after the sale, so that the file kept under ".before-restore" can be shown to hold
        // that sale too.
        const QByteArray replaced = file_hash(dir.db_path());
        QCOMPARE(read_copy(dir.db_path()).orders, qint64(1));
        // The shop's account owns the store; a restore run by root (sudo) leaves it so.
        const bool root = ::geteuid() == 0;
        const uint owner = root ? 65534u : uint(::geteuid());
        if (root)
            QVERIFY(::chown(QFile::encodeName(dir.db_path()).constData(), owner, owner) == 0);
        // Write access for the group is set on purpose: a restore that created the file with
        // default rights would be likely to lose it.
        QVERIFY(QFile::setPermissions(dir.db_path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup));

        std::ostringstream out;
        std::ostringstream err;
        QCOMPARE(BackupService::run_restore(dir.db_path(), copy, out, err), 0);
        QCOMPARE(QString::fromStdString(err.str()), QString());
        QCOMPARE(QString::fromStdString(out.str()),
                 QStringLiteral("Restored %1 to %2; the replaced database is kept as %2.before-restore\n").arg(copy, dir.db_path()));
        const CopyContents restored = read_copy(dir.db_path());
        QCOMPARE(restored.integrity, QStringLiteral("ok"));
        QCOMPARE(restored.orders, qint64(0));
        QCOMPARE(file_hash(dir.db_path() + QStringLiteral(".before-restore")), replaced);
        QCOMPARE(QFileInfo(dir.db_path()).ownerId(), owner);
        // Qt also reports the rights of the current user, in bits this mask leaves out; they
        // depend on who runs the test.
        QCOMPARE(QFileInfo(dir.db_path()).permissions() & QFileDevice::Permissions(0x7077), // owner, group, others
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
        // Three files may remain: the restored store, the one it replaced and the lock file. The
        // planted leftover is gone, and the restore left no temporary file of its own.
        QCOMPARE(files_in(dir.path() + QStringLiteral("/database")),
                 (QStringList{QStringLiteral("pos.db"), QStringLiteral("pos.db.before-restore"), QStringLiteral("pos.db.lock")}));
        // The program goes on with the restored store.
        QVERIFY(sell(three_lines()));
        // The restored store had no orders, so this one is the sale just made.
        QCOMPARE(read_copy(dir.db_path()).orders, qint64(1));
    }

    // A copy that fails its check, or a store in use, changes nothing at all.
    void restore_refused_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason"); // after "The copy cannot be restored: <file>: "
        QTest::newRow("missing") << "missing" << "not a file";
        QTest::newRow("a folder") << "folder" << "not a file";
        QTest::newRow("not a database") << "text" << "not a copy of a database";
        QTest::newRow("damaged pages") << "damaged" << "the integrity check failed: ";
        QTest::newRow("compressed, cut short") << "cut short" << ": the compressed file is cut short";
        QTest::newRow("another program's database") << "foreign" << "not a copy of a Tavolix database: the table users is missing";
        QTest::newRow("the store itself") << "itself" << "this is the database itself";
        QTest::newRow("store in use") << "in use" << "";
    }
    void restore_refused()
    {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        TestDataDir dir;
        dir.seed();
        {
            Session s = SessionLocal();
            // The filler makes the file large enough for its middle to lie in table pages, which
            // the "damaged" row overwrites.
            for (int i = 0; i < 100; ++i) {
                Product p;
                p.name = QStringLiteral("Filler %1").arg(i);
                p.description = QString(3000, QLatin1Char('y'));
                s.add(p);
            }
            s.commit();
        }
        QString copy = dir.path() + QStringLiteral("/copy.db");
        std::ostringstream ignored;
        QCOMPARE(BackupService::run_backup_now(dir.db_path(), copy, ignored, ignored), 0);
        // Declared out here so that the lock, where a row takes one, is held until the end of the
        // test and not just inside its if statement.
        std::optional<StoreLock> running;
        if (how == QLatin1String("missing"))
            QVERIFY(QFile::remove(copy));
        if (how == QLatin1String("folder"))
            copy = dir.path() + QStringLiteral("/database");
        if (how == QLatin1String("text"))
            write_text(copy, "SQLite format 2, no really");
        if (how == QLatin1String("damaged")) {
            // Overwrite the middle of the products table's pages (the header stays whole).
            QFile f(copy);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(f.size() / 2));
            f.write(QByteArray(8192, '\x5a'));
        }
        if (how == QLatin1String("cut short")) {
            compressed_file::compress(copy, copy + QStringLiteral(".zst"));
            copy += QStringLiteral(".zst");
            QFile f(copy);
            QVERIFY(f.resize(f.size() / 2));
        }
        if (how == QLatin1String("foreign")) {
            QVERIFY(QFile::remove(copy));
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
            db.setDatabaseName(copy);
            QVERIFY(db.open());
            QSqlQuery(db).exec(QStringLiteral("CREATE TABLE notes (id INTEGER, text TEXT)"));
            db.close();
        }
        // The detour through ".." makes the text of the path differ from that of the store, so
        // comparing strings would not notice that it is the same file.
        if (how == QLatin1String("itself"))
            copy = dir.path() + QStringLiteral("/database/../database/pos.db");
        if (how == QLatin1String("in use"))
            running.emplace(StoreLock::shared(dir.db_path())); // what a running program holds
        // Called after the block of the "foreign" row, where the handle has gone out of scope. In
        // the other rows there is no connection of this name and the call does nothing.
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        const QStringList files_before = files_in(dir.path() + QStringLiteral("/database"));
        const QByteArray store = file_hash(dir.db_path());

        std::ostringstream out;
        std::ostringstream err;
        QCOMPARE(BackupService::run_restore(dir.db_path(), copy, out, err), 1);
        QCOMPARE(QString::fromStdString(out.str()), QString());
        const QString said = QString::fromStdString(err.str());
        // A store in use is a fault of the store and not of the copy, so its message names the
        // database, while the others name the copy and give one line with the reason.
        if (how == QLatin1String("in use"))
            QCOMPARE(said, QStringLiteral("The database %1 is in use by a running Tavolix; close it and try again.\n").arg(dir.db_path()));
        else
            QVERIFY2(said.startsWith(QStringLiteral("The copy cannot be restored: %1").arg(copy)) && said.contains(reason)
                         && said.count(QLatin1Char('\n')) == 1,
                     qPrintable(said));
        QCOMPARE(file_hash(dir.db_path()), store);
        QStringList files_after = files_in(dir.path() + QStringLiteral("/database"));
        // The restore may create the lock file even when it refuses, so the file is taken out of
        // both lists and its presence does not matter.
        files_after.removeAll(QStringLiteral("pos.db.lock"));
        QStringList expected = files_before;
        expected.removeAll(QStringLiteral("pos.db.lock"));
        QCOMPARE(files_after, expected);
    }

    // A start of the program leaves today's copy in the data directory; a backup folder
    // that cannot be written is reported and the program keeps running.
    void program_start_takes_the_daily_copy()
    {
        QTemporaryDir tmp;
        const QString data = tmp.filePath(QStringLiteral("TavolixFood"));
        // Read before the program starts. Midnight may pass during the run, so the copy may have
        // this name or that of the date afterwards.
        const QString before = today_name();
        // Ignores the error text and looks for a file with the final name; run_until() asks again
        // at short intervals until there is one.
        const auto has_copy = [&data](const QString &) {
            return !QDir(data + QStringLiteral("/backups")).entryList({QStringLiteral("pos-*.db.zst")}, QDir::Files).isEmpty();
        };
        const auto [err, running] = run_until(data, has_copy);
        QVERIFY2(running, qPrintable(err));
        const QStringList copies = QDir(data + QStringLiteral("/backups")).entryList({QStringLiteral("pos-*.db.zst")}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QVERIFY2(copies.first() == before || copies.first() == today_name(), qPrintable(copies.first()));
    }

    void program_runs_on_when_the_backup_fails()
    {
        QTemporaryDir tmp;
        const QString data = tmp.filePath(QStringLiteral("TavolixFood"));
        QVERIFY(QDir().mkpath(data));
        {
            // An empty file takes the place of the backup folder; the block closes it before the
            // program starts.
            QFile blocker(data + QStringLiteral("/backups"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const auto [err, running] = run_until(data, [](const QString &e) { return e.contains(QStringLiteral("Backup failed: ")); });
        QVERIFY2(err.contains(QStringLiteral("Backup failed: %1/backups: ").arg(data)), qPrintable(err));
        // The run was stopped because the message appeared, so this shows that the program was
        // still alive after reporting the failure.
        QVERIFY(running);
    }
};

// No window is opened in this process, but the signals waited for above need the event loop of an
// application object, which this macro provides.
QTEST_GUILESS_MAIN(TestBackupService)
#include "test_backup_service.moc"
