// Copies of the store: consistent while sales are stored, one a day, fourteen kept,
// never a partial file, and a failure that leaves the program running.

#include "database/db.h"
#include "services/backup_service.h"
#include "services/order_service.h"
#include "support/test_env.h"
#include "utils/clock.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <sstream>
#include <thread>

namespace {

// What a copy holds, read through a connection of its own.
struct CopyContents
{
    QString integrity;
    qint64 orders = -1;
    qint64 lines = -1;
    bool whole_sales = false; // every order has all its lines (three each here)
};

CopyContents read_copy(const QString &path)
{
    static int counter = 0;
    const QString name = QStringLiteral("copy-reader-%1").arg(++counter);
    CopyContents c;
    {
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
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM orders o WHERE (SELECT COUNT(*) FROM order_items i"
                                      " WHERE i.order_id = o.id) <> 3"))
                && q.next())
                c.whole_sales = q.value(0).toLongLong() == 0;
        }
    }
    QSqlDatabase::removeDatabase(name);
    return c;
}

QStringList files_in(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

CivilTime day(int year, int month, int d)
{
    CivilTime c;
    c.year = year;
    c.month = month;
    c.day = d;
    return c;
}

Cart three_lines()
{
    Session s = SessionLocal();
    Cart cart;
    for (const Product &p : s.query<Product>().order_by(QStringLiteral("id")).limit(3).all())
        cart.insert(p.id, CartEntry{p, 2});
    return cart;
}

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
        p.waitForReadyRead(50);
        err += QString::fromUtf8(p.readAllStandardError());
        p.readAllStandardOutput();
        if (done(err))
            break;
    }
    const bool running = p.state() == QProcess::Running;
    p.kill();
    p.waitForFinished(5000);
    return {err + QString::fromUtf8(p.readAllStandardError()), running};
}

} // namespace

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
        Order &stored = writer.add(order);
        writer.flush();
        for (int i = 1; i <= 3; ++i) {
            OrderItem item;
            item.order_id = stored.id;
            item.product_id = i;
            writer.add(item);
        }
        writer.flush(); // the write transaction is open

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
        QCOMPARE(files_in(dir.path()), QStringList{QStringLiteral("copy.db")});
    }

    // Copies taken on a worker while the till stores sales: each one is sound and holds
    // every sale whole or not at all, and no sale fails for the copying.
    void copies_taken_while_sales_are_stored()
    {
        TestDataDir dir;
        dir.seed();
        qint64 second = 1767225600;
        ScopedClockOverride clock([&second] { return Timestamp{(second++) * 1000000}; });
        const Cart cart = three_lines();
        {
            // A store of some hundred pages, so that a copy takes many steps and the
            // sales stored between them start it over.
            Session s = SessionLocal();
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

        std::atomic<bool> selling{true};
        std::atomic<int> failures{0};
        int copies = 0;
        std::thread worker([&] {
            while (selling.load() || copies < 3) {
                try {
                    BackupService::write_copy(dir.db_path(), folder + QStringLiteral("/copy-%1.db").arg(copies));
                } catch (const std::exception &) {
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
        for (int d = 1; d <= 14; ++d)
            QFile::copy(dir.db_path(), folder + QLatin1Char('/') + BackupService::daily_file_name(day(2026, 11, 16 + d)));
        // Files the program did not write are never removed.
        for (const QString &other : {QStringLiteral("notes.txt"), QStringLiteral("pos-before-upgrade.db")}) {
            QFile f(folder + QLatin1Char('/') + other);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QStringList daily = QDir(folder).entryList({QStringLiteral("pos-2026-*.db")}, QDir::Files, QDir::Name);
        QCOMPARE(daily.size(), 14);
        const QString oldest = daily.first();

        QVERIFY(BackupService::daily_backup(dir.db_path(), folder, day(2026, 12, 5)));
        daily = QDir(folder).entryList({QStringLiteral("pos-2026-*.db")}, QDir::Files, QDir::Name);
        QCOMPARE(daily.size(), 14);
        QVERIFY(!daily.contains(oldest));
        QCOMPARE(daily.last(), QStringLiteral("pos-2026-12-05.db"));
        QCOMPARE(read_copy(folder + QStringLiteral("/pos-2026-12-05.db")).integrity, QStringLiteral("ok"));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/notes.txt")));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/pos-before-upgrade.db")));

        // At most one copy a day: a later start on the same day leaves it as it is.
        const QByteArray hash = file_hash(folder + QStringLiteral("/pos-2026-12-05.db"));
        {
            Session s = SessionLocal();
            s.execute(QStringLiteral("UPDATE settings SET value = 'Changed' WHERE key = 'restaurant_name'"));
            s.commit();
        }
        QVERIFY(!BackupService::daily_backup(dir.db_path(), folder, day(2026, 12, 5)));
        QCOMPARE(file_hash(folder + QStringLiteral("/pos-2026-12-05.db")), hash);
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
        std::atomic<bool> stop{how == QLatin1String("stopped")};
        if (how == QLatin1String("no database"))
            source = dir.path() + QStringLiteral("/database/missing.db");
        if (how == QLatin1String("no folder"))
            target = folder + QStringLiteral("/not-there/copy.db");
        if (how == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));

        QVERIFY_THROWS_EXCEPTION(BackupError, BackupService::write_copy(source, target, &stop));
        QCOMPARE(files_in(folder), QStringList());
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
        if (folder_is_a_file) {
            QFile f(folder);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {
            source += QStringLiteral(".gone");
        }
        DailyBackup backup(source, folder);
        QSignalSpy finished(&backup, &DailyBackup::finished);
        backup.start(Clock::now_utc());
        backup.start(Clock::now_utc()); // at most once per run
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).toBool(), false);
        QVERIFY(!finished.first().at(1).toString().isEmpty());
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
        QCOMPARE(QDir(folder).entryList({QStringLiteral("pos-*.db")}).size(), 1);
    }

    void backup_now_command_data()
    {
        QTest::addColumn<QString>("file");   // relative to the test's data directory
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("message"); // the start of the line on out or err
        QTest::newRow("new file") << "copy.db" << 0 << "Backup written to ";
        QTest::newRow("existing file replaced") << "old.db" << 0 << "Backup written to ";
        QTest::newRow("missing folder") << "nowhere/copy.db" << 1 << "The backup could not be written: ";
        QTest::newRow("the database itself") << "database/pos.db" << 1 << "The backup cannot replace the database itself.";
        QTest::newRow("a folder") << "database" << 1 << "The backup needs a file name.";
    }
    void backup_now_command()
    {
        QFETCH(QString, file);
        QFETCH(int, exit_code);
        QFETCH(QString, message);
        TestDataDir dir;
        dir.seed();
        const QString target = dir.path() + QLatin1Char('/') + file;
        {
            QFile old(dir.path() + QStringLiteral("/old.db"));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("not a database");
        }
        const QByteArray db_before = file_hash(dir.db_path());
        std::ostringstream out;
        std::ostringstream err;
        QCOMPARE(BackupService::run_backup_now(dir.db_path(), target, out, err), exit_code);
        const QString said = QString::fromStdString(exit_code == 0 ? out.str() : err.str());
        QVERIFY2(said.startsWith(message) && said.endsWith(QLatin1Char('\n')) && said.count(QLatin1Char('\n')) == 1,
                 qPrintable(said));
        if (exit_code == 0) {
            QCOMPARE(said, QStringLiteral("Backup written to %1\n").arg(target));
            QCOMPARE(read_copy(target).integrity, QStringLiteral("ok"));
        }
        QCOMPARE(file_hash(dir.db_path()), db_before);
    }

    // A start of the program leaves today's copy in the data directory; a backup folder
    // that cannot be written is reported and the program keeps running.
    void program_start_takes_the_daily_copy()
    {
        QTemporaryDir tmp;
        const QString data = tmp.filePath(QStringLiteral("TavolixFood"));
        const QString before = today_name();
        const auto has_copy = [&data](const QString &) {
            return !QDir(data + QStringLiteral("/backups")).entryList({QStringLiteral("pos-*.db")}, QDir::Files).isEmpty();
        };
        const auto [err, running] = run_until(data, has_copy);
        QVERIFY2(running, qPrintable(err));
        const QStringList copies = QDir(data + QStringLiteral("/backups")).entryList({QStringLiteral("pos-*.db")}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QVERIFY2(copies.first() == before || copies.first() == today_name(), qPrintable(copies.first()));
    }

    void program_runs_on_when_the_backup_fails()
    {
        QTemporaryDir tmp;
        const QString data = tmp.filePath(QStringLiteral("TavolixFood"));
        QVERIFY(QDir().mkpath(data));
        {
            QFile blocker(data + QStringLiteral("/backups"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const auto [err, running] = run_until(data, [](const QString &e) { return e.contains(QStringLiteral("Backup failed: ")); });
        QVERIFY2(err.contains(QStringLiteral("Backup failed: %1/backups: ").arg(data)), qPrintable(err));
        QVERIFY(running);
    }
};

QTEST_GUILESS_MAIN(TestBackupService)
#include "test_backup_service.moc"
