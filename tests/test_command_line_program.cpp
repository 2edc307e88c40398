// The program's command line as a shell sees it: output, exit code, and which data
// directory a run uses.

#include "database/db.h"
#include "database/seed.h"
#include "services/admin_password.h"
#include "support/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// A run of build/tavolix on the offscreen platform whose every possible data directory
// (the environment's, the XDG one, the home one) lies in `sandbox`.
class ProgramRun
{
public:
    explicit ProgramRun(const QString &sandbox)
        : sandbox_(sandbox)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TAVOLIX_DATA_DIR", env_data_dir());
        env.insert("XDG_DATA_HOME", sandbox + "/xdg");
        env.insert("HOME", sandbox + "/home");
        env.remove("TAVOLIX_ADMIN_PASSWORD");
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(sandbox);
    }
    ~ProgramRun()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    QString env_data_dir() const { return sandbox_ + "/from-env"; }
    void set_env(const QString &name, const QString &value)
    {
        QProcessEnvironment env = process_.processEnvironment();
        if (value.isNull())
            env.remove(name);
        else
            env.insert(name, value);
        process_.setProcessEnvironment(env);
    }
    void output_to(const QString &file) { process_.setStandardOutputFile(file); }
    qint64 pid() const { return process_.processId(); }

    // Runs a command line that is expected to end by itself, with `input` on its
    // standard input (not a terminal).
    bool run_to_end(const QStringList &args, const QByteArray &input = QByteArray(),
                    const QString &program = QStringLiteral(TAVOLIX_BINARY))
    {
        process_.start(program, args);
        if (!input.isEmpty() && process_.waitForStarted(10000))
            process_.write(input);
        process_.closeWriteChannel();
        return process_.waitForFinished(30000);
    }

    // Starts the program and waits until its standard output has shown `line`; the
    // program keeps running until the object dies.
    bool start_until(const QStringList &args, const QString &line)
    {
        process_.start(QStringLiteral(TAVOLIX_BINARY), args);
        QElapsedTimer clock;
        clock.start();
        while (process_.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
            process_.waitForReadyRead(50);
            out_ += QString::fromUtf8(process_.readAllStandardOutput());
            if (out_.contains(line))
                return true;
        }
        return false;
    }

    QString out()
    {
        out_ += QString::fromUtf8(process_.readAllStandardOutput());
        return out_;
    }
    QString err() { return QString::fromUtf8(process_.readAllStandardError()); }
    int exit_code() const { return process_.exitCode(); }
    QProcess::ExitStatus exit_status() const { return process_.exitStatus(); }

private:
    QString sandbox_;
    QProcess process_;
    QString out_;
};

} // namespace

class TestCommandLineProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ends_leaving_data_dirs_alone_data();
    void ends_leaving_data_dirs_alone();
    void data_dir_option_data();
    void data_dir_option();
    void set_admin_password_data();
    void set_admin_password();
    void backup_now();
    void restore_refused_while_the_program_runs();
    void set_admin_password_repairs_the_account_data();
    void set_admin_password_repairs_the_account();
    void initial_password_leaves_the_environment();
    void qt_options_in_either_form_data();
    void qt_options_in_either_form();
    void data_dir_keeps_its_bytes();
    void unwritable_output_data();
    void unwritable_output();
};

void TestCommandLineProgram::ends_leaving_data_dirs_alone_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("out_starts");
    QTest::addColumn<QString>("err_starts");

    QTest::newRow("version") << QStringList{"--version"} << 0 << "tavolix " TAVOLIX_VERSION "\n" << "";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: tavolix [options]\n" << "";
    QTest::newRow("help with data dir") << QStringList{"--data-dir", "given", "-h"} << 0 << "Usage: tavolix [options]\n" << "";
    QTest::newRow("unknown option") << QStringList{"--no-such-option"} << 2 << ""
                                    << "tavolix: Unknown option 'no-such-option'.\n";
    QTest::newRow("unknown with data dir") << QStringList{"--data-dir", "given", "--bad"} << 2 << ""
                                           << "tavolix: Unknown option 'bad'.\n";
    QTest::newRow("missing value") << QStringList{"--data-dir"} << 2 << ""
                                   << "tavolix: Missing value after '--data-dir'.\n";
}

void TestCommandLineProgram::ends_leaving_data_dirs_alone()
{
    QFETCH(QStringList, args);
    QFETCH(int, exit_code);
    QFETCH(QString, out_starts);
    QFETCH(QString, err_starts);

    QTemporaryDir sandbox;
    ProgramRun run(sandbox.path());
    QVERIFY(run.run_to_end(args));
    QCOMPARE(run.exit_status(), QProcess::NormalExit);
    QCOMPARE(run.exit_code(), exit_code);
    const QString out = run.out();
    const QString err = run.err();
    if (out_starts.isEmpty())
        QCOMPARE(out, QString());
    else
        QVERIFY2(out.startsWith(out_starts), qPrintable(out));
    if (err_starts.isEmpty())
        QCOMPARE(err, QString());
    else
        QVERIFY2(err.startsWith(err_starts), qPrintable(err));
    // Not one directory made: neither the given one nor any default place.
    QCOMPARE(QDir(sandbox.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestCommandLineProgram::data_dir_option_data()
{
    QTest::addColumn<QString>("given");    // as typed; "<abs>" stands for the sandbox
    QTest::addColumn<QString>("expected"); // below the sandbox

    QTest::newRow("absolute") << "<abs>/shop" << "shop";
    QTest::newRow("relative to the working dir") << "counter/data" << "counter/data";
    QTest::newRow("with =") << "=<abs>/eq dir" << "eq dir";
}

void TestCommandLineProgram::data_dir_option()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);

    QTemporaryDir sandbox;
    given.replace("<abs>", sandbox.path());
    const QStringList args = given.startsWith('=') ? QStringList{"--data-dir" + given} : QStringList{"--data-dir", given};
    ProgramRun run(sandbox.path());
    QVERIFY2(run.start_until(args, "Database seeded successfully.\n"), qPrintable(run.err()));
    QCOMPARE(run.out(), QString("Initializing/Verifying database...\nDatabase seeded successfully.\n"));

    const QString data = sandbox.filePath(expected);
    QVERIFY(QFileInfo(data + "/database/pos.db").isFile());
    QVERIFY(QFileInfo(data + "/media").isDir());
    // The option takes the environment's place; nothing lands at the default places.
    QVERIFY(!QFileInfo::exists(run.env_data_dir()));
    QVERIFY(!QFileInfo::exists(sandbox.filePath("xdg")));
    QVERIFY(!QFileInfo::exists(sandbox.filePath("home")));
}

void TestCommandLineProgram::set_admin_password_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("matching") << QByteArray("Chai&Samosa 7\nChai&Samosa 7\n") << 0
                              << "Database seeded successfully.\nThe administrator password has been set for the data directory <data>.\n"
                              << "";
    QTest::newRow("too short") << QByteArray("Chai\nChai\n") << 1 << ""
                               << "The password is shorter than 8 characters; nothing was changed.\n";
    QTest::newRow("differing") << QByteArray("Chai&Samosa 7\nChai&Samosa 8\n") << 1 << ""
                               << "The passwords do not match; nothing was changed.\n";
    QTest::newRow("empty") << QByteArray("\n") << 1 << "" << "The password is empty; nothing was changed.\n";
}

// The installer's way to set the password: from standard input when it is not a
// terminal; a refused one makes nothing at all, not even the data directory.
void TestCommandLineProgram::set_admin_password()
{
    QFETCH(QByteArray, input);
    QFETCH(int, exit_code);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QTemporaryDir sandbox;
    const QString data = sandbox.filePath("shop");
    ProgramRun run(sandbox.path());
    QVERIFY(run.run_to_end({"--data-dir", data, "--set-admin-password"}, input));
    QCOMPARE(run.exit_status(), QProcess::NormalExit);
    QCOMPARE(run.exit_code(), exit_code);
    QCOMPARE(run.out(), QString(out).replace("<data>", data));
    QCOMPARE(run.err().remove(QRegularExpression("QStandardPaths: [^\n]*\n")), err);
    if (exit_code != 0) {
        QVERIFY(!QFileInfo::exists(data));
        return;
    }
    TestDataDir guard; // keeps the engine away from the program's own data
    engine().setup(data + "/database/pos.db");
    Session s = SessionLocal();
    QVERIFY(admin_password::check(s, "Chai&Samosa 7"));
    QVERIFY(!admin_password::check(s, "Chai&Samosa 8"));
}

void TestCommandLineProgram::backup_now()
{
    QTemporaryDir sandbox;
    const QString data = sandbox.filePath("shop");
    {
        ProgramRun first(sandbox.path());
        QVERIFY(first.run_to_end({"--data-dir", data, "--set-admin-password"}, "pass-word\npass-word\n"));
    }
    ProgramRun run(sandbox.path());
    QVERIFY(run.run_to_end({"--data-dir", data, "--backup-now", "usb/pos copy.db"}));
    QCOMPARE(run.exit_code(), 1); // the folder "usb" does not exist
    QVERIFY2(run.err().startsWith("The backup could not be written: "), "no reason given");
    QVERIFY(QDir(sandbox.path()).mkdir("usb"));

    ProgramRun again(sandbox.path());
    QVERIFY(again.run_to_end({"--data-dir", data, "--backup-now", "usb/pos copy.db"}));
    QCOMPARE(again.exit_code(), 0);
    QCOMPARE(again.out(), QString("Backup written to %1\n").arg(sandbox.filePath("usb/pos copy.db")));
    // The copy is a whole store: restoring it is copying it over database/pos.db.
    TestDataDir guard;
    engine().setup(sandbox.filePath("usb/pos copy.db"));
    Session s = SessionLocal();
    QCOMPARE(s.query<Product>().count(), qint64(20));
    QVERIFY(admin_password::check(s, "pass-word"));
}

void TestCommandLineProgram::set_admin_password_repairs_the_account_data()
{
    // SQL run on a seeded store before the command; the cashier account "cashier" is there too.
    QTest::addColumn<QString>("change");
    QTest::newRow("as seeded") << "";
    QTest::newRow("renamed Admin") << "UPDATE users SET username = 'Admin' WHERE username = 'admin'";
    QTest::newRow("look-alikes, no admin")
        << "UPDATE users SET username = 'admin ' WHERE username = 'admin';"
           "INSERT INTO users (id, username, password_hash, role) VALUES (7, 'ADMIN', 'x', 'Administrator')";
    QTest::newRow("admin demoted") << "UPDATE users SET role = 'Cashier' WHERE username = 'admin'";
    QTest::newRow("old DES hash") << "UPDATE users SET password_hash = 'ab9eDMcjlHXWA' WHERE username = 'admin'";
    QTest::newRow("no accounts left") << "DELETE FROM users WHERE username = 'admin'";
}

// Whatever it finds, the command leaves a working "admin" account and changes no other.
void TestCommandLineProgram::set_admin_password_repairs_the_account()
{
    QFETCH(QString, change);

    QTemporaryDir sandbox;
    const QString data = sandbox.filePath("shop");
    QVERIFY(QDir().mkpath(data + "/database"));
    std::vector<QVariantList> others;
    qint64 settings = 0;
    {
        TestDataDir guard;
        engine().setup(data + "/database/pos.db");
        seed_database();
        Session s = SessionLocal();
        s.execute_now("INSERT INTO users (id, username, password_hash, role) VALUES (5, 'cashier', 'keep-me', 'Cashier')");
        for (const QString &sql : change.split(';', Qt::SkipEmptyParts))
            s.execute_now(sql);
        others = s.select_rows("SELECT id, username, password_hash, role FROM users WHERE username <> 'admin' ORDER BY id");
        settings = s.query<Setting>().count();
    }
    ProgramRun run(sandbox.path());
    QVERIFY(run.run_to_end({"--data-dir", data, "--set-admin-password"}, "Chai&Samosa 7\nChai&Samosa 7\n"));
    QCOMPARE(run.err().remove(QRegularExpression("QStandardPaths: [^\n]*\n")), QString());
    QCOMPARE(run.exit_code(), 0);
    QCOMPARE(run.out(), QString("The administrator password has been set for the data directory %1.\n").arg(data));

    TestDataDir guard;
    engine().setup(data + "/database/pos.db");
    Session s = SessionLocal();
    QVERIFY(admin_password::check(s, "Chai&Samosa 7"));
    const auto admin = s.select_rows("SELECT role FROM users WHERE username = 'admin'");
    QCOMPARE(admin.size(), size_t(1));
    QCOMPARE(admin.front().value(0).toString(), QString("Administrator"));
    QCOMPARE(s.select_rows("SELECT id, username, password_hash, role FROM users WHERE username <> 'admin' ORDER BY id"), others);
    QCOMPARE(s.query<Setting>().count(), settings);
    // And the program starts on it again.
    ProgramRun start(sandbox.path());
    QVERIFY2(start.start_until({"--data-dir", data}, "Initializing/Verifying database...\n"), qPrintable(start.err()));
    QTest::qWait(300);
    QCOMPARE(start.out(), QString("Initializing/Verifying database...\n"));
}

// The start takes TAVOLIX_ADMIN_PASSWORD out of its environment at once: neither the
// programs it starts nor a look at /proc/<pid>/environ find it.
void TestCommandLineProgram::initial_password_leaves_the_environment()
{
    QTemporaryDir sandbox;
    const QString data = sandbox.filePath("shop");
    ProgramRun run(sandbox.path());
    run.set_env("TAVOLIX_ADMIN_PASSWORD", "Jalebi-Rabri 44");
    QVERIFY2(run.start_until({"--data-dir", data}, "Database seeded successfully.\n"), qPrintable(run.err()));
    QFile environ(QString("/proc/%1/environ").arg(run.pid()));
    QVERIFY(environ.open(QIODevice::ReadOnly));
    const QByteArray seen = environ.readAll();
    QVERIFY(seen.contains("TAVOLIX_DATA_DIR=")); // the right process, and its environment is readable
    QVERIFY2(!seen.contains("Jalebi"), "the password is still in the environment");

    TestDataDir guard;
    engine().setup(data + "/database/pos.db");
    Session s = SessionLocal();
    QVERIFY(admin_password::check(s, "Jalebi-Rabri 44"));
}

void TestCommandLineProgram::qt_options_in_either_form_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("two words") << QStringList{"-platform", "offscreen"};
    QTest::newRow("--name=value") << QStringList{"--platform=offscreen"};
    QTest::newRow("-name=value") << QStringList{"-platform=offscreen"};
    QTest::newRow("among others") << QStringList{"--data-dir=<data>", "--platform=offscreen", "-style=Fusion"};
}

// Qt reads its options only as two words; given as name=value they still reach it.
void TestCommandLineProgram::qt_options_in_either_form()
{
    QFETCH(QStringList, args);

    QTemporaryDir sandbox;
    const QString data = sandbox.filePath("shop");
    args.replaceInStrings("<data>", data);
    if (!args.first().startsWith("--data-dir"))
        args << "--data-dir" << data;
    ProgramRun run(sandbox.path());
    run.set_env("QT_QPA_PLATFORM", "xcb"); // what a wrong reading falls back to, and fails on
    run.set_env("DISPLAY", QString());
    run.set_env("WAYLAND_DISPLAY", QString());
    QVERIFY2(run.start_until(args, "Database seeded successfully.\n"), qPrintable(run.err()));
    QTest::qWait(1500); // past the creation of the application object
    QCOMPARE(run.exit_status(), QProcess::NormalExit);
    QVERIFY2(!run.err().contains("xcb"), "Qt did not take the platform");
    QVERIFY(QFileInfo(data + "/database/pos.db").isFile());
    QVERIFY(run.pid() > 0); // still running
}

// A data directory's name need not be valid UTF-8: the directory made is the one named,
// byte for byte.
void TestCommandLineProgram::data_dir_keeps_its_bytes()
{
    QTemporaryDir sandbox;
    ProgramRun run(sandbox.path());
    // QProcess passes arguments as text; the shell passes the bytes.
    QVERIFY(run.run_to_end({"-c", QString("exec '%1' --data-dir \"$(printf 'caf\\351 \\377')\" --set-admin-password")
                                         .arg(TAVOLIX_BINARY)},
                           "Chai&Samosa 7\nChai&Samosa 7\n", "/bin/sh"));
    QCOMPARE(run.exit_code(), 0);
    const QByteArray named = QFile::encodeName(sandbox.path()) + "/caf\xe9 \xff";
    struct stat info{};
    QVERIFY2(::stat((named + "/database/pos.db").constData(), &info) == 0, "no store in the directory named");
    QVERIFY(S_ISREG(info.st_mode));
    // Nothing else was made beside it (a name with U+FFFD in it, say).
    QList<QByteArray> names;
    DIR *listing = ::opendir(QFile::encodeName(sandbox.path()).constData());
    QVERIFY(listing);
    while (const dirent *entry = ::readdir(listing))
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    ::closedir(listing);
    QCOMPARE(names, QList<QByteArray>{"caf\xe9 \xff"});
}

void TestCommandLineProgram::unwritable_output_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("help") << "--help";
    QTest::newRow("version") << "--version";
}

// Output that cannot be written is a failure, not a success.
void TestCommandLineProgram::unwritable_output()
{
    QFETCH(QString, option);

    QTemporaryDir sandbox;
    ProgramRun run(sandbox.path());
    run.output_to("/dev/full");
    QVERIFY(run.run_to_end({option}));
    QCOMPARE(run.exit_code(), 1);
    QVERIFY2(run.err().startsWith("tavolix: the output cannot be written: "), qPrintable(run.err()));
}

// --restore waits for no one: while a program runs on the store it changes nothing; once
// that program has ended, the copy goes in place and the next start uses it.
void TestCommandLineProgram::restore_refused_while_the_program_runs()
{
    QTemporaryDir sandbox;
    const QString data = sandbox.filePath("shop");
    const QString store = data + "/database/pos.db";
    {
        ProgramRun first(sandbox.path());
        QVERIFY(first.run_to_end({"--data-dir", data, "--set-admin-password"}, "first secret\nfirst secret\n"));
        ProgramRun copy(sandbox.path());
        QVERIFY(copy.run_to_end({"--data-dir", data, "--backup-now", "copy.db.zst"}));
        QCOMPARE(copy.exit_code(), 0);
        ProgramRun second(sandbox.path());
        QVERIFY(second.run_to_end({"--data-dir", data, "--set-admin-password"}, "second secret\nsecond secret\n"));
    }
    const QByteArray before = file_hash(store);
    {
        ProgramRun till(sandbox.path());
        QVERIFY(till.start_until({"--data-dir", data}, "Initializing/Verifying database...\n"));
        ProgramRun restore(sandbox.path());
        QVERIFY(restore.run_to_end({"--data-dir", data, "--restore", "copy.db.zst"}));
        QCOMPARE(restore.exit_code(), 1);
        QCOMPARE(restore.out(), QString());
        QCOMPARE(restore.err(), QString("The database %1 is in use by a running Tavolix; close it and try again.\n").arg(store));
        QCOMPARE(file_hash(store), before);
        QVERIFY(!QFileInfo::exists(store + ".before-restore"));
    } // the till ends here

    ProgramRun restore(sandbox.path());
    QVERIFY(restore.run_to_end({"--data-dir", data, "--restore", "copy.db.zst"}));
    QCOMPARE(restore.exit_code(), 0);
    QCOMPARE(restore.out(), QString("Restored %1 to %2; the replaced database is kept as %2.before-restore\n")
                                .arg(sandbox.filePath("copy.db.zst"), store));
    QCOMPARE(file_hash(store + ".before-restore"), before);
    TestDataDir guard;
    engine().setup(store);
    Session s = SessionLocal();
    QVERIFY(admin_password::check(s, "first secret"));
    QVERIFY(!admin_password::check(s, "second secret"));
}

QTEST_GUILESS_MAIN(TestCommandLineProgram)
#include "test_command_line_program.moc"
