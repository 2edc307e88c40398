// The administrator's password: set from the command line, checked before a void.

#include "database/db.h"
#include "database/seed.h"
#include "services/admin_password.h"
#include "services/password_attempts.h"
#include "support/test_env.h"
#include "utils/password_hash.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <sstream>
#include <stdexcept>

// Runs the set-password command, the judging of typed passwords, the growing wait after wrong
// tries and the hand-over of the first password from the environment. Tests that need a store
// create a TestDataDir first and then read and write the admin row through SessionLocal()
// sessions, so the directory has to exist before a session is opened. The command talks to string
// streams instead of a terminal, and its effect is read back from the stored hash as well as from
// its exit code. Slots ending in _data fill the rows for the slot of the same name, and the
// metatype declaration lets a Verdict travel through such a table. The wait is tested without a
// store, on a clock the test moves by hand.
Q_DECLARE_METATYPE(admin_password::Verdict)

namespace {

// Gives an empty string both when there is no admin row and when its hash is null. It opens its
// own session per call, so set_command() can read before and after the command without sharing a
// session between the two readings.
QString stored_admin_hash()
{
    Session session = SessionLocal();
    const std::optional<User> admin = session.query<User>().where(QStringLiteral("username"), QStringLiteral("admin")).first();
    return admin ? admin->password_hash.value_or(QString()) : QString();
}

} // namespace

class TestAdminPassword : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows sit on both sides of each limit: 7 and 8 characters, 72 and 73 bytes. An empty
    // "stored" column marks a refusal, after which the old hash has to be still there.
    void set_command_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QByteArray>("stored");   // the password now stored; empty: unchanged
        QTest::addColumn<QString>("message");     // the one line on out (success) or err

        // The directory does not exist yet when the rows are built, so <data> holds its place
        // until set_command() puts the real path in.
        const QString set = QStringLiteral("The administrator password has been set for the data directory <data>.\n");
        const QByteArray a72(72, 'A');
        // The NUL is appended as a separate character because a single literal passed as a C
        // string would end at it, and the row would test the plain ten-character password.
        const QByteArray nul = QByteArray("Tandoor#42") + '\0' + QByteArray("rest");
        QTest::newRow("matching") << QByteArray("Tandoor#42\nTandoor#42\n") << 0 << QByteArray("Tandoor#42") << set;
        // One line ends in CR LF and the other in nothing at all, yet both have to be read as the
        // same password, with the inner space kept.
        QTest::newRow("matching, CR LF, no last newline")
            << QByteArray("p\u00e4ss word\r\np\u00e4ss word") << 0 << QByteArray("p\u00e4ss word") << set;
        QTest::newRow("differing") << QByteArray("Tandoor#42\nTandoor#43\n") << 1 << QByteArray()
                                   << QStringLiteral("The passwords do not match; nothing was changed.\n");
        QTest::newRow("empty") << QByteArray("\n\n") << 1 << QByteArray()
                               << QStringLiteral("The password is empty; nothing was changed.\n");
        // End of input at once is reported as an empty password, not as one missing its
        // repetition; that message needs a first line with something in it, as in the next row.
        QTest::newRow("no input") << QByteArray() << 1 << QByteArray()
                                  << QStringLiteral("The password is empty; nothing was changed.\n");
        QTest::newRow("given once") << QByteArray("Tandoor#42\n") << 1 << QByteArray()
                                    << QStringLiteral("The password was not given twice; nothing was changed.\n");
        QTest::newRow("seven characters") << QByteArray("Tandoor\nTandoor\n") << 1 << QByteArray()
                                          << QStringLiteral("The password is shorter than 8 characters; nothing was changed.\n");
        // Characters, not bytes: eight of them in sixteen bytes of UTF-8.
        const QByteArray umlauts("\u00e4\u00f6\u00fc\u00df\u00e4\u00f6\u00fc\u00df");
        QTest::newRow("eight characters") << umlauts + '\n' + umlauts + '\n' << 0 << umlauts << set;
        QTest::newRow("72 bytes") << a72 + '\n' + a72 + '\n' << 0 << a72 << set;
        QTest::newRow("73 bytes") << a72 + "B\n" + a72 + "B\n" << 1 << QByteArray()
                                  << QStringLiteral("The password is longer than 72 bytes; nothing was changed.\n");
        QTest::newRow("NUL byte") << nul + '\n' + nul + '\n' << 1 << QByteArray()
                                  << QStringLiteral("The password contains a NUL byte; nothing was changed.\n");
    }
    void set_command()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, exit_code);
        QFETCH(QByteArray, stored);
        QFETCH(QString, message);

        TestDataDir dir;
        dir.seed();
        const QString before = stored_admin_hash();
        std::istringstream in(input.toStdString());
        std::ostringstream out;
        std::ostringstream err;
        bool prepared = false;
        // The store is seeded already, so the callback just records that it was called. With the
        // last member of the braces false, the command has to work without writing prompts.
        const int code = admin_password::run_set_command({in, out, err, false}, [&prepared] { prepared = true; });

        QCOMPARE(code, exit_code);
        const QString shown = QString::fromStdString(exit_code == 0 ? out.str() : err.str());
        QCOMPARE(shown, QString(message).replace("<data>", dir.path()));
        QCOMPARE(QString::fromStdString(exit_code == 0 ? err.str() : out.str()), QString()); // no prompts off a terminal
        const QString after = stored_admin_hash();
        if (stored.isEmpty()) {
            QVERIFY(!prepared); // a refused answer does not even prepare the store
            QCOMPARE(after, before);
        } else {
            QVERIFY(prepared);
            // A bcrypt string has 60 characters: 7 for "$2b$12$", 22 for the salt and 31 for the
            // hash. The prefix also pins the cost at 12.
            QVERIFY2(after.startsWith(QStringLiteral("$2b$12$")) && after.size() == 60, qPrintable(after));
            QVERIFY(password_hash::verify(stored, after));
            Session session = SessionLocal();
            QVERIFY(admin_password::check(session, stored));
            // In the 72-byte row this makes 73 bytes whose first 72 are right, so it has to be
            // refused for its length and not compared by what bcrypt would read.
            QVERIFY(!admin_password::check(session, stored + "x"));
        }
        // The password itself is never written anywhere.
        QVERIFY(!QString::fromStdString(out.str() + err.str()).contains(QStringLiteral("Tandoor")));
    }

    // The first run of an installation: the command creates and seeds the store itself.
    void set_command_prepares_a_new_store()
    {
        TestDataDir dir;
        std::istringstream in("first-secret\nfirst-secret\n");
        std::ostringstream out;
        std::ostringstream err;
        // The directory is still unseeded here, so the command can find an admin row to update
        // only if it calls the callback before it stores the hash.
        const int code = admin_password::run_set_command({in, out, err, false}, [&dir] { dir.seed(); });
        QCOMPARE(code, 0);
        Session session = SessionLocal();
        QVERIFY(admin_password::check(session, "first-secret"));
    }

    void store_failure_is_reported()
    {
        SKIP_ON_SERVER_STORE("a file that is not a database is a fault of the local store");
        TestDataDir dir;
        dir.create_tables(); // no "admin" account
        // Opening for writing truncates the file, so the tables just created are gone and 4096
        // bytes of "x" stand in their place.
        QFile broken(dir.db_path());
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(4096, 'x')); // not a database
        broken.close();
        std::istringstream in("secret-word\nsecret-word\n");
        std::ostringstream out;
        std::ostringstream err;
        QCOMPARE(admin_password::run_set_command({in, out, err, false}, nullptr), 1);
        QCOMPARE(QString::fromStdString(out.str()), QString());
        QVERIFY2(QString::fromStdString(err.str()).startsWith(QStringLiteral("The password could not be stored: ")),
                 err.str().c_str());
        // A store that cannot be read has to be left as it is: not recreated, and not partly
        // overwritten.
        QCOMPARE(file_bytes(dir.db_path()), QByteArray(4096, 'x'));
    }

    // Only bcrypt hashes are checked, and only passwords bcrypt reads whole: 72 bytes at
    // most, no NUL byte (where its reading would stop).
    void what_is_checked_data()
    {
        using V = admin_password::Verdict;
        QTest::addColumn<QString>("stored");   // "bcrypt:<password>[:<prefix>]" or a hash as it stands
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<V>("verdict");

        const QByteArray a72(72, 'A');
        QTest::newRow("right") << "bcrypt:Tandoor#42" << QByteArray("Tandoor#42") << V::Right;
        QTest::newRow("wrong") << "bcrypt:Tandoor#42" << QByteArray("Tandoor#43") << V::Wrong;
        QTest::newRow("$2a$ hash") << "bcrypt:Tandoor#42:$2a$" << QByteArray("Tandoor#42") << V::Right;
        QTest::newRow("$2y$ hash") << "bcrypt:Tandoor#42:$2y$" << QByteArray("Tandoor#42") << V::Right;
        // The typed password has 80 bytes and its first 72 are the stored one. Plain bcrypt would
        // call that a match, so the length has to be tested before hashing.
        QTest::newRow("72 bytes and more") << "bcrypt:" + QString(a72) << a72 + "anything" << V::Wrong;
        QTest::newRow("72 bytes") << "bcrypt:" + QString(a72) << a72 << V::Right;
        QTest::newRow("NUL and more") << "bcrypt:Tandoor#42" << QByteArray("Tandoor#42") + '\0' + "x" << V::Wrong;
        // crypt("Tandoor#42", "ab") and crypt("Tandoor#42", "$1$saltsalt$"): right, but refused.
        QTest::newRow("DES hash") << "ab9eDMcjlHXWA" << QByteArray("Tandoor#42") << V::NotSet;
        QTest::newRow("MD5 hash") << "$1$saltsalt$D68UYMwzLGU66BXpRC2271" << QByteArray("Tandoor#42") << V::NotSet;
        // Two empty strings must not count as a match: without a usable hash the verdict is
        // NotSet, whatever is typed.
        QTest::newRow("no hash") << "" << QByteArray("") << V::NotSet;
    }
    void what_is_checked()
    {
        QFETCH(QString, stored);
        QFETCH(QByteArray, typed);
        QFETCH(admin_password::Verdict, verdict);

        TestDataDir dir;
        dir.seed();
        QString hash = stored;
        if (stored.startsWith("bcrypt:")) {
            // "bcrypt:Tandoor#42:$2a$" gives three parts, the last being the prefix to put on. A
            // password in this table therefore cannot contain a colon.
            const QStringList parts = stored.split(':');
            hash = password_hash::bcrypt(parts[1].toUtf8(), 4);
            // Swaps just the four characters of the prefix and keeps cost, salt and hash, which
            // gives a hash in another bcrypt notation for the same password.
            if (parts.size() > 2)
                hash.replace(0, 4, parts[2]);
        }
        Session session = SessionLocal();
        // The result is dereferenced unchecked, which relies on seed() having made the admin row.
        User admin = *session.query<User>().where(QStringLiteral("username"), QStringLiteral("admin")).first();
        admin.password_hash = hash;
        session.update(admin, {QStringLiteral("password_hash")});
        session.commit();
        QCOMPARE(admin_password::judge(session, typed), verdict);
        // check() has to be true for Right alone, so Wrong and NotSet look the same to its
        // callers; judge() tells them apart.
        QCOMPARE(admin_password::check(session, typed), verdict == admin_password::Verdict::Right);
    }

    // bcrypt itself refuses what it would cut short, rather than hashing a part of it.
    void hashing_refuses_what_bcrypt_cuts_short()
    {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, password_hash::bcrypt(QByteArray(73, 'A'), 4));
        // The explicit length 5 keeps the NUL and the "cd" after it; without it the array would
        // hold just "ab".
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, password_hash::bcrypt(QByteArray("ab\0cd", 5), 4));
    }

    // The wait after each wrong password of a run: three free tries, then 1 s, 2 s, 4 s ...
    // at most 60 s; the right password starts again from nothing.
    void wrong_tries_wait_longer_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<qint64>("wait_ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << qint64(0) << "";
        QTest::newRow("two") << 2 << qint64(0) << "";
        QTest::newRow("three") << 3 << qint64(1000) << "Too many wrong passwords. The next try is possible in 1 second.";
        QTest::newRow("four") << 4 << qint64(2000) << "Too many wrong passwords. The next try is possible in 2 seconds.";
        QTest::newRow("five") << 5 << qint64(4000) << "Too many wrong passwords. The next try is possible in 4 seconds.";
        QTest::newRow("eight") << 8 << qint64(32000) << "Too many wrong passwords. The next try is possible in 32 seconds.";
        // From three failures on the wait is 1000 ms doubled for each further one: eight give
        // 32000, and nine would give 64000, which the limit cuts to 60000.
        QTest::newRow("nine") << 9 << qint64(60000) << "Too many wrong passwords. The next try is possible in 60 seconds.";
        // Doubling this often would overflow a 64-bit number, so the limit has to hold for large
        // counts too.
        QTest::newRow("a thousand") << 1000 << qint64(60000) << "Too many wrong passwords. The next try is possible in 60 seconds.";
    }
    void wrong_tries_wait_longer()
    {
        QFETCH(int, failures);
        QFETCH(qint64, wait_ms);
        QFETCH(QString, text);

        qint64 now = 5000;
        // The clock reads the local variable by reference, so changing it moves time without
        // sleeping. The variable is declared first and so outlives the object.
        PasswordAttempts attempts([&now] { return now; });
        for (int i = 0; i < failures; ++i) {
            // For five failures the waits added are 0, 0, 0, 1000 and 2000, so the clock goes from
            // 5000 to 8000 and 4000 ms are left to wait.
            now += attempts.wait_ms(); // each try comes as soon as it may
            attempts.record_failure();
        }
        QCOMPARE(attempts.failures(), failures);
        QCOMPARE(attempts.wait_ms(), wait_ms);
        QCOMPARE(wait_ms > 0 ? PasswordAttempts::wait_text(attempts.wait_ms()) : QString(), text);
        if (wait_ms > 0) {
            // With one millisecond left the text has to round up to 1 second and not say 0; one
            // millisecond later the wait is over.
            now += wait_ms - 1;
            QCOMPARE(attempts.wait_ms(), qint64(1));
            QCOMPARE(PasswordAttempts::wait_text(attempts.wait_ms()),
                     QString("Too many wrong passwords. The next try is possible in 1 second."));
            now += 1;
            QCOMPARE(attempts.wait_ms(), qint64(0));
        }
        // The extra failure gives record_success() something to clear even in the row without
        // failures.
        attempts.record_failure();
        attempts.record_success();
        QCOMPARE(attempts.failures(), 0);
        QCOMPARE(attempts.wait_ms(), qint64(0));
    }

    // The start takes the first password out of the environment, so that no program the
    // till starts later inherits it; the seeding still uses it.
    void initial_password_leaves_the_environment()
    {
        qputenv("TAVOLIX_ADMIN_PASSWORD", "Kulfi-Falooda 9");
        take_initial_admin_password();
        QVERIFY(!qEnvironmentVariableIsSet("TAVOLIX_ADMIN_PASSWORD"));
        QProcess child;
        child.start("/usr/bin/env", {});
        QVERIFY(child.waitForFinished(10000));
        const QByteArray seen = child.readAllStandardOutput();
        // Shows that the child really printed its environment; on empty output the two checks
        // below would pass without proving anything.
        QVERIFY(seen.contains("PATH="));
        QVERIFY(!seen.contains("TAVOLIX_ADMIN_PASSWORD"));
        // Looks for the password itself as well, in case it was handed on under another variable
        // name.
        QVERIFY(!seen.contains("Kulfi"));

        TestDataDir dir;
        seed_database();
        Session session = SessionLocal();
        QVERIFY(admin_password::check(session, "Kulfi-Falooda 9"));
        // Used once: a later seeding in the same run gets a secret nobody knows.
        TestDataDir other;
        seed_database();
        // A session of its own for the second directory, since the one above was opened for the
        // first.
        Session again = SessionLocal();
        QVERIFY(!admin_password::check(again, "Kulfi-Falooda 9"));
    }
};

QTEST_GUILESS_MAIN(TestAdminPassword)
#include "test_admin_password.moc"
