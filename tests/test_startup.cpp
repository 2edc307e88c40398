// The program's start: directories, database file, console lines, failures.

#include "config.h"
#include "database/db.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Starts the built program as a child process on temporary data directories and judges it by its
// console output, exit code and the files it leaves. run_program() stops the child before it
// returns, so a test may then hash, delete or open the database file. Tests that look inside the
// store create a TestDataDir first and only then point the engine at the program's file.
// data_directory_location() starts no child: it changes the environment of the test process and
// reads Config.
struct RunResult
{
    QString out;
    QString err;
    // Stays -1 when the program could not be started within 10 s, since run_program() then returns
    // the defaults.
    int exit_code = -1;
    // True when the program ended before it had to be killed. The exit code means something only
    // then, so tests check this flag before comparing the code.
    bool exited_on_its_own = false;
};

// Starts build/tavolix on the offscreen platform with its own data directory. A healthy
// start never ends by itself: once `wait_for` has been printed (or the program ended),
// it is given `settle_ms` more and then stopped.
RunResult run_program(const QString &data_dir, const QString &wait_for = QString(), int settle_ms = 800)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAVOLIX_DATA_DIR", data_dir);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Keeps a value set in the caller's environment from reaching the program, so runs do not
    // differ between machines.
    env.remove("TAVOLIX_ADMIN_PASSWORD");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TAVOLIX_BINARY), {});
    if (!p.waitForStarted(10000))
        return {};
    RunResult r;
    QElapsedTimer clock;
    clock.start();
    // The 60 s limit bounds a run whose awaited line does not come; the loop also ends when the
    // program does.
    while (p.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        p.waitForReadyRead(50);
        r.out += QString::fromUtf8(p.readAllStandardOutput());
        // Searches the whole text gathered so far, so a line that arrives in two pieces is still
        // found.
        if (!wait_for.isEmpty() && r.out.contains(wait_for))
            break;
        // With nothing to wait for, one pass is enough: settle_ms then becomes the time the
        // program has to end by itself. The failure tests pass 10000 for this.
        if (wait_for.isEmpty())
            break;
    }
    // Returns as soon as the program ends, so settle_ms is an upper bound and a failing start does
    // not use up the full time.
    if (p.state() != QProcess::NotRunning)
        p.waitForFinished(settle_ms);
    if (p.state() == QProcess::NotRunning) {
        r.exited_on_its_own = true;
    } else {
        p.kill();
        p.waitForFinished(5000);
    }
    // Picks up what was printed after the loop stopped reading. Without it, an unexpected extra
    // line during the settling time would go unnoticed by the exact comparisons of the output.
    r.out += QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    r.exit_code = p.exitCode();
    return r;
}

// Printed only by a start that fills a new store. Waiting for it on an existing store would run
// into the 60 s limit, so later starts wait for kFirstLine.
const QString kSeededLine = QStringLiteral("Database seeded successfully.");
const QString kFirstLine = QStringLiteral("Initializing/Verifying database...");

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void first_and_later_starts();
    void deleted_media_and_database_come_back();
    void damaged_database_is_left_untouched();
    void unusable_data_directory();
    void a_file_where_a_folder_goes_data();
    void a_file_where_a_folder_goes();
    void missing_parents_are_created();
    void data_directory_location();
    void older_store_without_read_indexes();
};

void TestStartup::first_and_later_starts()
{
    QTemporaryDir tmp;
    const QString data = tmp.filePath("TavolixFood");
    const RunResult first = run_program(data, kSeededLine);
    QVERIFY2(!first.exited_on_its_own, qPrintable(first.err));
    QCOMPARE(first.out, QString("Initializing/Verifying database...\nDatabase seeded successfully.\n"));
    QVERIFY(QFileInfo(data + "/media").isDir());
    QVERIFY(QFileInfo(data + "/database").isDir());
    QVERIFY(QFileInfo(data + "/database/pos.db").isFile());

    // The first program has been stopped by now, so nothing is writing to the file while it is
    // hashed.
    const QByteArray before = file_hash(data + "/database/pos.db");
    // The longer settling time of 2 s leaves room for a second line or a write to the file, both
    // of which the checks below would catch.
    const RunResult second = run_program(data, kFirstLine, 2000);
    QCOMPARE(second.out, QString("Initializing/Verifying database...\n"));
    QCOMPARE(file_hash(data + "/database/pos.db"), before);
}

void TestStartup::deleted_media_and_database_come_back()
{
    QTemporaryDir tmp;
    const QString data = tmp.filePath("data");
    run_program(data, kSeededLine);
    // Only the media folder and the database file go; the data directory and its database folder
    // remain, unlike on a first start.
    QDir(data + "/media").removeRecursively();
    QFile::remove(data + "/database/pos.db");
    const RunResult again = run_program(data, kSeededLine);
    QCOMPARE(again.out, QString("Initializing/Verifying database...\nDatabase seeded successfully.\n"));
    QVERIFY(QFileInfo(data + "/media").isDir());

    TestDataDir guard; // keeps the engine away from the program's own data
    // Has to follow the guard, so that the engine ends up on the program's file. The session below
    // then reads the new store directly.
    engine().setup(data + "/database/pos.db");
    Session s = SessionLocal();
    // A newly seeded store holds 20 products and no orders.
    QCOMPARE(s.query<Product>().count(), qint64(20));
    QCOMPARE(s.query<Order>().count(), qint64(0));
}

void TestStartup::damaged_database_is_left_untouched()
{
    QTemporaryDir tmp;
    const QString data = tmp.filePath("data");
    QDir().mkpath(data + "/database");
    const QString db = data + "/database/pos.db";
    {
        QFile f(db);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray garbage;
        // A fixed pattern, the same on each run: the bytes begin 11, 48, 85. SQLite expects its
        // own header text at the start of a file, so it refuses this one.
        for (int i = 0; i < 4096; ++i)
            garbage.append(char((i * 37 + 11) % 251));
        f.write(garbage);
    }
    // Taken after the inner block has closed the file, so all 4096 bytes are written out.
    const QByteArray before = file_hash(db);
    const RunResult r = run_program(data, QString(), 10000);
    QVERIFY(r.exited_on_its_own);
    QCOMPARE(r.exit_code, 1);
    // The usual first line still appears, as the damage only shows when the database is opened;
    // the reason goes to the error output.
    QCOMPARE(r.out, QString("Initializing/Verifying database...\n"));
    QCOMPARE(r.err, QString("%1: file is not a database\n").arg(QDir::toNativeSeparators(db)));
    QCOMPARE(file_hash(db), before);
}

void TestStartup::unusable_data_directory()
{
    QTemporaryDir tmp;
    // A regular file where the data directory's parent should be.
    QFile blocker(tmp.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path leads through a regular file, so no folder can be created below it.
    const QString data = tmp.filePath("blocker/TavolixFood");
    const RunResult r = run_program(data, QString(), 10000);
    QVERIFY(r.exited_on_its_own);
    QCOMPARE(r.exit_code, 1);
    // Nothing is printed, not even the first line: the folders are set up before the database step
    // begins.
    QCOMPARE(r.out, QString());
    // Checks only the start of the path; the row "its parent" of the next test pins down the full
    // path.
    QVERIFY2(r.err.startsWith(tmp.filePath("blocker")), qPrintable(r.err));
    QVERIFY2(r.err.trimmed().endsWith("Not a directory"), qPrintable(r.err));
    QCOMPARE(r.err.count('\n'), 1);
}

// Each folder of the layout in turn is a file: start-up stops with that path and the
// system's reason, and no window opens.
void TestStartup::a_file_where_a_folder_goes_data()
{
    QTest::addColumn<QString>("in_the_way"); // below the data directory's parent
    QTest::addColumn<QString>("named");      // the path the message names
    QTest::newRow("the data directory") << "TavolixFood" << "TavolixFood";
    // The message names the folder that could not be created, not the file that blocks it.
    QTest::newRow("its parent") << "parent" << "parent/TavolixFood";
    QTest::newRow("media") << "TavolixFood/media" << "TavolixFood/media";
    QTest::newRow("database") << "TavolixFood/database" << "TavolixFood/database";
}

void TestStartup::a_file_where_a_folder_goes()
{
    QFETCH(QString, in_the_way);
    QFETCH(QString, named);
    QTemporaryDir tmp;
    // The row "its parent" needs the data directory one level deeper, so that the file called
    // parent sits directly above it.
    const QString data = in_the_way == QLatin1String("parent") ? tmp.filePath("parent/TavolixFood") : tmp.filePath("TavolixFood");
    // A name with a slash lies inside the data directory, which must exist before the file can be
    // put there. In the other rows the directory must stay missing, because the file takes its
    // place or that of its parent.
    if (in_the_way.contains(QLatin1Char('/')))
        QVERIFY(QDir().mkpath(data));
    QFile blocker(tmp.filePath(in_the_way));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const RunResult r = run_program(data, QString(), 10000);
    QVERIFY(r.exited_on_its_own);
    QCOMPARE(r.exit_code, 1);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, QDir::toNativeSeparators(tmp.filePath(named)) + QStringLiteral(": Not a directory\n"));
    QVERIFY(!QFileInfo::exists(data + "/database/pos.db"));
}

void TestStartup::missing_parents_are_created()
{
    QTemporaryDir tmp;
    // Four levels are missing here, from srv down to TavolixFood.
    const QString data = tmp.filePath("srv/shops/one/TavolixFood");
    const RunResult r = run_program(data, kSeededLine);
    QVERIFY2(!r.exited_on_its_own, qPrintable(r.err));
    QCOMPARE(r.out, kFirstLine + "\n" + kSeededLine + "\n");
    QVERIFY(QFileInfo(data + "/media").isDir());
    QVERIFY(QFileInfo(data + "/database/pos.db").isFile());
}

void TestStartup::data_directory_location()
{
    // The environment belongs to the whole test process, so both values are kept and put back at
    // the end for the tests that follow.
    const QByteArray saved_data = qgetenv("TAVOLIX_DATA_DIR");
    const QByteArray saved_xdg = qgetenv("XDG_DATA_HOME");
    qunsetenv("TAVOLIX_DATA_DIR");
    qputenv("XDG_DATA_HOME", "/srv/xdg");
    // Called after each change of the environment and before the paths are read again.
    Config::reload();
    QCOMPARE(Config::USER_DATA_DIR(), QString("/srv/xdg/TavolixFood"));
    QCOMPARE(Config::DB_PATH(), QString("/srv/xdg/TavolixFood/database/pos.db"));
    // Four slashes: three from the URI prefix and one that begins the absolute path.
    QCOMPARE(Config::DATABASE_URI(), QString("sqlite:////srv/xdg/TavolixFood/database/pos.db"));
    QCOMPARE(Config::MEDIA_DIR(), QString("/srv/xdg/TavolixFood/media"));
    qunsetenv("XDG_DATA_HOME");
    Config::reload();
    QCOMPARE(Config::USER_DATA_DIR(), QDir::homePath() + "/.local/share/TavolixFood");
    qputenv("TAVOLIX_DATA_DIR", "/opt/shop");
    Config::reload();
    QCOMPARE(Config::USER_DATA_DIR(), QString("/opt/shop"));
    // Run from the build tree, the resources are the source tree's, reached through the
    // build tree's share/tavolix.
    QCOMPARE(QFileInfo(Config::BASE_DIR() + "/assets/icon.png").canonicalFilePath(),
             QFileInfo(QStringLiteral(TAVOLIX_TEST_SOURCE_DIR "/../assets/icon.png")).canonicalFilePath());
    QVERIFY(Config::BASE_DIR().startsWith(QFileInfo(QCoreApplication::applicationDirPath() + "/..").canonicalFilePath()));

    qputenv("TAVOLIX_DATA_DIR", saved_data);
    // Set only when it held a value before; otherwise it stays unset, as it was left above.
    if (!saved_xdg.isEmpty())
        qputenv("XDG_DATA_HOME", saved_xdg);
    Config::reload();
}

// A core application without a window system is enough here, since the program's windows open in
// the child process.
QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"

// A store an older version wrote, without the read indexes: the program builds them
// (with its window of that one-time step) and prints only its usual line.
void TestStartup::older_store_without_read_indexes()
{
    QTemporaryDir tmp;
    const QString data = tmp.filePath("TavolixFood");
    // The first run seeds a complete store, which is then turned into an older one by dropping its
    // indexes.
    QVERIFY(run_program(data, kSeededLine).out.contains(kSeededLine));
    TestDataDir guard; // keeps the engine away from the program's own data
    engine().setup(data + "/database/pos.db");
    {
        // The block ends this session before the program starts, so the test holds no session on
        // the file while the indexes are built.
        Session s = SessionLocal();
        for (const ReadIndex &index : Base::read_indexes())
            s.execute_now(QStringLiteral("DROP INDEX IF EXISTS %1").arg(index.name()));
    }
    const RunResult r = run_program(data, kFirstLine, 2000);
    QVERIFY2(!r.exited_on_its_own, qPrintable(r.err));
    QCOMPARE(r.out, QString("Initializing/Verifying database...\n"));
    QCOMPARE(r.err.contains(QStringLiteral("indexes")), false);
    // A new session reads the file after the program's run. The indexes were dropped above, so a
    // name found in sqlite_master was put there by that run.
    Session s = SessionLocal();
    for (const ReadIndex &index : Base::read_indexes())
        QVERIFY2(!s.select_rows(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"), {index.name()})
                      .empty(),
                 qPrintable(index.name()));
}
