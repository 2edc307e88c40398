// The administrator's password: set from the command line, checked before a void.

#include "database/db.h"
#include "services/admin_password.h"
#include "support/test_env.h"
#include "utils/password_hash.h"

#include <QtTest>

#include <sstream>

namespace {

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
    void set_command_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QByteArray>("stored");   // the password now stored; empty: unchanged
        QTest::addColumn<QString>("message");     // the one line on out (success) or err

        const QString set = QStringLiteral("The administrator password has been set.\n");
        QTest::newRow("matching") << QByteArray("Tandoor#42\nTandoor#42\n") << 0 << QByteArray("Tandoor#42") << set;
        QTest::newRow("matching, CR LF, no last newline")
            << QByteArray("p\u00e4ss word\r\np\u00e4ss word") << 0 << QByteArray("p\u00e4ss word") << set;
        QTest::newRow("differing") << QByteArray("Tandoor#42\nTandoor#43\n") << 1 << QByteArray()
                                   << QStringLiteral("The passwords do not match; nothing was changed.\n");
        QTest::newRow("empty") << QByteArray("\n\n") << 1 << QByteArray()
                               << QStringLiteral("The password is empty; nothing was changed.\n");
        QTest::newRow("no input") << QByteArray() << 1 << QByteArray()
                                  << QStringLiteral("The password is empty; nothing was changed.\n");
        QTest::newRow("given once") << QByteArray("Tandoor#42\n") << 1 << QByteArray()
                                    << QStringLiteral("The password was not given twice; nothing was changed.\n");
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
        const int code = admin_password::run_set_command({in, out, err, false}, [&prepared] { prepared = true; });

        QCOMPARE(code, exit_code);
        const QString shown = QString::fromStdString(exit_code == 0 ? out.str() : err.str());
        QCOMPARE(shown, message);
        QCOMPARE(QString::fromStdString(exit_code == 0 ? err.str() : out.str()), QString()); // no prompts off a terminal
        const QString after = stored_admin_hash();
        if (stored.isEmpty()) {
            QVERIFY(!prepared); // a refused answer does not even prepare the store
            QCOMPARE(after, before);
        } else {
            QVERIFY(prepared);
            QVERIFY2(after.startsWith(QStringLiteral("$2b$12$")) && after.size() == 60, qPrintable(after));
            QVERIFY(password_hash::verify(stored, after));
            Session session = SessionLocal();
            QVERIFY(admin_password::check(session, stored));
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
        const int code = admin_password::run_set_command({in, out, err, false}, [&dir] { dir.seed(); });
        QCOMPARE(code, 0);
        Session session = SessionLocal();
        QVERIFY(admin_password::check(session, "first-secret"));
    }

    void store_failure_is_reported()
    {
        TestDataDir dir;
        dir.create_tables(); // no "admin" account
        std::istringstream in("secret\nsecret\n");
        std::ostringstream out;
        std::ostringstream err;
        QCOMPARE(admin_password::run_set_command({in, out, err, false}, nullptr), 1);
        QCOMPARE(QString::fromStdString(out.str()), QString());
        QVERIFY2(QString::fromStdString(err.str()).startsWith(QStringLiteral("The password could not be stored: ")),
                 err.str().c_str());
        Session session = SessionLocal();
        QVERIFY(!admin_password::check(session, "secret"));
    }
};

QTEST_GUILESS_MAIN(TestAdminPassword)
#include "test_admin_password.moc"
