// The administrator's password prompt, driven as the operator does: wrong tries count
// for the whole run and then make the next try wait; what bcrypt cannot check whole is
// refused.

#include "database/db.h"
#include "services/password_attempts.h"
#include "support/widget_test.h"
#include "ui/admin_password_dialog.h"
#include "utils/password_hash.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

const QByteArray kRight = "Masala&Chai-2026";

void store_admin_hash(const QString &hash)
{
    Session s = SessionLocal();
    User admin = *s.query<User>().where(QStringLiteral("username"), QStringLiteral("admin")).first();
    admin.password_hash = hash;
    s.update(admin, {QStringLiteral("password_hash")});
    s.commit();
}

} // namespace

class TestAdminPasswordDialog : public WidgetTest
{
    Q_OBJECT

public:
    TestAdminPasswordDialog() : WidgetTest(Start::Seeded) {}

private:
    // Types `password` and presses OK; the message box that comes is recorded and closed.
    static SeenMessageBox press_ok_with(AdminPasswordDialog &dialog, const QString &password)
    {
        SeenMessageBox seen;
        close_next_message_box(&seen, 2000);
        type_into(dialog.password_input, password);
        QTest::mouseClick(dialog.ok_button, Qt::LeftButton);
        QTest::qWait(dialog.isVisible() && !seen.seen ? 100 : 0);
        return seen;
    }

    qint64 now_ = 0;

private Q_SLOTS:
    void init()
    {
        WidgetTest::init();
        now_ = 1000000;
        PasswordAttempts::of_run().record_success();
        PasswordAttempts::of_run().set_clock([this] { return now_; });
        store_admin_hash(password_hash::bcrypt(kRight, 4));
    }
    void cleanup()
    {
        PasswordAttempts::of_run().set_clock({});
        PasswordAttempts::of_run().record_success();
        WidgetTest::cleanup();
    }

    // Twelve wrong guesses over four prompts, each as soon as it is allowed: after the
    // third, each one waits twice as long as the one before, the prompt says how long,
    // and a try within the wait, even with the right password, is not checked.
    void wrong_tries_count_across_prompts()
    {
        const qint64 waits[] = {0, 0, 0, 1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000};
        int tried = 0;
        for (int prompt = 0; prompt < 4; ++prompt) {
            AdminPasswordDialog dialog(nullptr, QStringLiteral("Cancel order INV-1"));
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            for (int t = 0; t < AdminPasswordDialog::kMaxTries; ++t, ++tried) {
                const qint64 wait = waits[tried];
                QCOMPARE(PasswordAttempts::of_run().wait_ms(), wait);
                QCOMPARE(dialog.wait_label->isVisible(), wait > 0);
                QCOMPARE(dialog.ok_button->isEnabled(), wait == 0);
                if (wait > 0) {
                    QCOMPARE(dialog.wait_label->text(), PasswordAttempts::wait_text(wait));
                    QVERIFY(dialog.wait_label->text().endsWith(QString(" %1 second%2.").arg(wait / 1000).arg(wait > 1000 ? "s" : "")));
                    // Within the wait the right password gets nowhere: OK is off, and Return
                    // (or any other way to the check) checks nothing.
                    SeenMessageBox early = press_ok_with(dialog, QString::fromUtf8(kRight));
                    dialog.check_password();
                    QVERIFY(!early.seen);
                    QVERIFY(dialog.isVisible());
                    QCOMPARE(PasswordAttempts::of_run().failures(), tried);
                    now_ += wait - 1;
                    dialog.update_wait();
                    QCOMPARE(dialog.wait_label->text(), PasswordAttempts::wait_text(1));
                    now_ += 1;
                    QTRY_VERIFY(dialog.ok_button->isEnabled()); // the prompt's own timer sees it
                    QVERIFY(!dialog.wait_label->isVisible());
                }
                const SeenMessageBox seen = press_ok_with(dialog, QString("guess %1").arg(tried));
                QVERIFY2(seen.seen, qPrintable(QString("try %1").arg(tried)));
                QCOMPARE(seen.title, QString("Error"));
                QCOMPARE(seen.text, QString("Incorrect password."));
            }
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QVERIFY(!dialog.isVisible());
        }
        QCOMPARE(PasswordAttempts::of_run().failures(), 12);

        // After the last wait the right password opens the prompt and the count starts again.
        AdminPasswordDialog dialog(nullptr, QStringLiteral("Cancel order INV-1"));
        dialog.show();
        QCOMPARE(dialog.wait_label->text(), PasswordAttempts::wait_text(60000));
        if (qEnvironmentVariableIsSet("TAVOLIX_SCREENSHOT_DIR"))
            dialog.grab().save(qEnvironmentVariable("TAVOLIX_SCREENSHOT_DIR") + "/admin_password_wait.png");
        now_ += 60000;
        dialog.update_wait();
        const SeenMessageBox none = press_ok_with(dialog, QString::fromUtf8(kRight));
        QVERIFY(!none.seen);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(PasswordAttempts::of_run().failures(), 0);
        QCOMPARE(PasswordAttempts::of_run().wait_ms(), qint64(0));
    }

    void refused_without_a_check_data()
    {
        QTest::addColumn<QString>("stored"); // "" for the bcrypt hash of kRight
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("still_open");

        QTest::newRow("73 bytes") << "" << kRight + QByteArray(57, '!') << "The password is longer than 72 bytes."
                                  << int(QMessageBox::Warning) << 1 << true;
        QTest::newRow("73 bytes beginning with the right 72") << "" << QByteArray(72, 'A') + "B"
                                  << "The password is longer than 72 bytes." << int(QMessageBox::Warning) << 1 << true;
        // crypt("Masala&Chai-2026", "ab"): an old DES hash of the right password.
        QTest::newRow("old DES hash") << "abB/ko61deZlI" << kRight
                                      << "The administrator password is not set in a form this program checks. "
                                         "Set it again with: tavolix --set-admin-password"
                                      << int(QMessageBox::Critical) << 0 << false;
    }
    void refused_without_a_check()
    {
        QFETCH(QString, stored);
        QFETCH(QByteArray, typed);
        QFETCH(QString, text);
        QFETCH(int, icon);
        QFETCH(int, failures);
        QFETCH(bool, still_open);

        if (typed.startsWith(QByteArray(72, 'A')))
            store_admin_hash(password_hash::bcrypt(QByteArray(72, 'A'), 4));
        if (!stored.isEmpty())
            store_admin_hash(stored);
        AdminPasswordDialog dialog(nullptr, QStringLiteral("Cancel order INV-1"));
        dialog.show();
        const SeenMessageBox seen = press_ok_with(dialog, QString::fromUtf8(typed));
        QVERIFY(seen.seen);
        QCOMPARE(seen.title, QString("Error"));
        QCOMPARE(seen.text, text);
        QCOMPARE(int(seen.icon), icon);
        QCOMPARE(PasswordAttempts::of_run().failures(), failures);
        QCOMPARE(dialog.isVisible(), still_open);
        QVERIFY(dialog.result() != QDialog::Accepted);
    }
};

QTEST_MAIN(TestAdminPasswordDialog)
#include "test_admin_password_dialog.moc"
