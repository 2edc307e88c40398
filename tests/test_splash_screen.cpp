// The splash window: its card, the progress texts by tick, the one hand-over to the main
// window; and the program's start without its icon file.

#include "ui/program_fonts.h"
#include "support/setting_rows.h"
#include "support/test_env.h"

#include "database/db.h"
#include "ui/main_window.h"
#include "ui/splash_screen.h"
#include "utils/constants.h"
#include "utils/settings_manager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Exercises the splash window at three levels: ticks driven by hand through tick(), the real 25 ms
// timer inside a running event loop, and the built program as a separate process. Each test or
// data row starts on a freshly seeded data directory that init() makes and cleanup() drops. The
// splash reads the shop name from that store when it is built and opens the main window from it at
// the hand-over, so a test that needs other rows must store them before that point. This helper
// counts visible main windows, so a second hand-over shows up as 2.
int open_main_windows()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<MainWindow *>(widget) && widget->isVisible())
            ++count;
    return count;
}

// The texts come in the order of findChildren(). The card test compares the whole list and the
// shop name test takes the first entry, so the shop name label has to stay first.
QStringList label_texts(const SplashScreen &splash)
{
    QStringList texts;
    for (QLabel *label : splash.findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

// Calls progress() back to back without going through the event loop, so the window's own timer
// cannot slip a tick in between and the counts stay exact.
void tick(SplashScreen &splash, int times)
{
    for (int i = 0; i < times; ++i)
        splash.progress();
}

} // namespace

class TestSplashScreen : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that cleanup() decides when it goes: after the test function has returned
    // and its local splash window is destroyed.
    std::unique_ptr<TestDataDir> data;

private Q_SLOTS:
    void initTestCase() { apply_program_fonts(); }

    void init()
    {
        // The right side is built before an old object would be destroyed, so two directories
        // would overlap if cleanup() had not emptied the pointer first.
        data = std::make_unique<TestDataDir>();
        data->seed();
    }

    void cleanup() { data.reset(); }

    void builds_the_card()
    {
        // No event loop runs between here and the checks on counter and bar, so the timer is
        // active but has not fired yet.
        SplashScreen splash;
        QCOMPARE(splash.size(), QSize(600, 400));
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(splash.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(splash.timer->isActive());
        QCOMPARE(splash.timer->interval(), 25);
        QCOMPARE(splash.counter, 0);
        QCOMPARE(splash.progress_bar->minimum(), 0);
        QCOMPARE(splash.progress_bar->maximum(), 100);
        QCOMPARE(splash.progress_bar->value(), 0);
        QVERIFY(!splash.progress_bar->isTextVisible());
        QCOMPARE(label_texts(splash), (QStringList{"Tavolix", "Point of Sale System", "Initializing modules..."}));

        // Only the card is painted: the corners outside it stay see-through.
        splash.show();
        // grab() renders the window with its labels. The image is in device pixels, so the points
        // below match widget coordinates at a device pixel ratio of 1.
        const QImage shot = splash.grab().toImage();
        QCOMPARE(shot.pixelColor(1, 1).alpha(), 0);
        QCOMPARE(shot.pixelColor(300, 150), QColor(QString::fromLatin1(COLORS.sidebar_bg)));
    }

    void shop_name_on_the_card_data()
    {
        // The shared helper has to supply the three columns fetched below: row_present, value and
        // shown.
        shop_name_rows();
    }

    void shop_name_on_the_card()
    {
        QFETCH(bool, row_present);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        // The row must be in the store before the splash is constructed, because the label is
        // compared straight after construction.
        store_shop_name_row(row_present, value);
        SplashScreen splash;
        QCOMPARE(label_texts(splash).first(), shown);
        // A stored name is shown as written, never read as markup.
        QCOMPARE(splash.findChildren<QLabel *>().first()->textFormat(), Qt::PlainText);
    }

    // The ticks are driven by hand here, so the test does not wait for the timer.
    void texts_change_at_the_31st_61st_and_91st_tick_and_the_main_window_opens_at_the_102nd()
    {
        SplashScreen splash;
        splash.show();
        QLabel *text = splash.progress_label;

        // The bar runs one behind the tick count: tick 30 shows 29 and tick 31 shows 30. The texts
        // therefore change as the bar reaches 30, 60 and 90.
        tick(splash, 30);
        QCOMPARE(text->text(), QStringLiteral("Initializing modules..."));
        QCOMPARE(splash.progress_bar->value(), 29);
        tick(splash, 1); // 31st
        QCOMPARE(text->text(), QStringLiteral("Connecting to Database..."));
        QCOMPARE(splash.progress_bar->value(), 30);
        // 31 + 29 makes 60 ticks, the last one that still carries the database text.
        tick(splash, 29);
        QCOMPARE(text->text(), QStringLiteral("Connecting to Database..."));
        tick(splash, 1); // 61st
        QCOMPARE(text->text(), QStringLiteral("Loading User Interface..."));
        // Likewise 61 + 29 makes 90, one short of the next change.
        tick(splash, 29);
        QCOMPARE(text->text(), QStringLiteral("Loading User Interface..."));
        tick(splash, 1); // 91st
        QCOMPARE(text->text(), QStringLiteral("Ready."));

        tick(splash, 10); // 101st: the bar is full, nothing opened yet
        QCOMPARE(splash.progress_bar->value(), 100);
        QVERIFY(splash.timer->isActive());
        QVERIFY(!splash.main_window());
        QCOMPARE(open_main_windows(), 0);

        // The hand-over happens inside progress() itself, so its results can be checked at once
        // without waiting for events.
        tick(splash, 1); // 102nd
        QVERIFY(!splash.timer->isActive());
        QVERIFY(splash.main_window());
        QCOMPARE(open_main_windows(), 1);
        QVERIFY(!splash.isVisible());
        QCOMPARE(splash.progress_bar->value(), 100);
        QCOMPARE(text->text(), QStringLiteral("Ready."));
        // The user is checked before it is dereferenced on the next line; value_or() there turns a
        // missing name into an empty string, which fails the comparison instead of throwing.
        QVERIFY(splash.main_window()->user);
        QCOMPARE(splash.main_window()->user->username.value_or(QString()), QStringLiteral("admin"));

        // The timer is stopped, so no later tick comes and nothing opens again.
        QTest::qWait(150);
        // The wait spans six periods of 25 ms, so a timer still running would have taken the
        // counter to about 108.
        QCOMPARE(splash.counter, 102);
        QCOMPARE(open_main_windows(), 1);
        QCOMPARE(text->text(), QStringLiteral("Ready."));
    }

    void the_timer_hands_over_once_after_about_two_and_a_half_seconds()
    {
        // Started before the splash is built, so the measured span cannot be shorter than the
        // timer's own run.
        QElapsedTimer clock;
        clock.start();
        SplashScreen splash;
        splash.show();
        // Polls while running the event loop, which is what lets the timer fire. The limit of 10 s
        // only bounds a hand-over that does not come.
        QTRY_VERIFY_WITH_TIMEOUT(splash.main_window() != nullptr, 10000);
        // 101 periods of 25 ms at the least, a coarse timer firing up to 5 % early.
        QVERIFY2(clock.elapsed() >= 2400, qPrintable(QString::number(clock.elapsed())));
        QTest::qWait(200);
        QCOMPARE(splash.counter, 102);
        QCOMPARE(open_main_windows(), 1);
        QVERIFY(!splash.isVisible());
    }

    void opens_the_main_window_for_the_first_administrator_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("account_text");
        // "aaron" sorts before "admin" by name but is added later; the expected account is still
        // admin, so the name does not decide who is first.
        QTest::newRow("a second administrator") << QStringLiteral("second") << QStringLiteral("admin\nAdministrator");
        QTest::newRow("no administrator") << QStringLiteral("none") << QString();
    }

    void opens_the_main_window_for_the_first_administrator()
    {
        QFETCH(QString, change);
        QFETCH(QString, account_text);
        {
            // The inner block ends the session, with its change committed, before the splash opens
            // the main window from the same store.
            Session session = SessionLocal();
            if (change == QStringLiteral("second")) {
                User other;
                other.username = QStringLiteral("aaron");
                other.role = vocab::kAdministrator;
                other.password_hash = QStringLiteral("x");
                session.add(other);
            } else {
                // Without a WHERE clause this takes the role from every user, so no administrator
                // is left and the account label is expected to be empty.
                session.execute(QStringLiteral("UPDATE users SET role = ?"), {QStringLiteral("Cashier")});
            }
            session.commit();
        }
        SplashScreen splash;
        splash.show();
        // Called directly to skip the ticks; only the choice of the user matters here.
        splash.open_main_window();
        QVERIFY(splash.main_window());
        QCOMPARE(splash.main_window()->findChild<QLabel *>(QStringLiteral("account_label"))->text(), account_text);
    }

    // The store went out of reach after the splash came up: every failure is reported in
    // a box (none escapes the timer's handler), no main window stays, and the run ends
    // with exit code 1.
    void store_out_of_reach_at_the_hand_over_ends_the_run()
    {
        SplashScreen splash;
        splash.show();
        // Switched only after the splash is built, since the constructor still needs a working
        // store. The folder does not exist, so SQLite cannot create the file either.
        engine().setup(QStringLiteral("/nonexistent-dir/pos.db"));
        QList<SeenMessageBox> boxes;
        QTimer answer;
        // A message box runs its own event loop and would hold up exec() until someone closes it.
        // This timer keeps firing in that nested loop and closes whichever box is active.
        QObject::connect(&answer, &QTimer::timeout, [&boxes]() {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                // The texts are copied before close(), because the box may not outlive it.
                boxes.append({true, box->windowTitle(), box->text(), box->icon(), QString()});
                box->close();
            }
        });
        answer.start(10);
        // Kept in a named variable so that it lives until the test ends; a temporary would be gone
        // after this line.
        const auto guard = stuck_loop_guard(15000);
        // The real ticks run inside exec(), so the hand-over comes after about 2.5 s. The value
        // compared is the code the loop was told to exit with.
        QCOMPARE(QApplication::exec(), 1);

        // Needed because the loop below would pass on an empty list without checking anything.
        QVERIFY(!boxes.isEmpty());
        for (const SeenMessageBox &box : boxes) {
            QCOMPARE(box.title, QStringLiteral("Database Error"));
            QCOMPARE(box.icon, QMessageBox::Critical);
            QVERIFY2(box.text.contains(QStringLiteral("unable to open database file")), qPrintable(box.text));
        }
        QVERIFY(!splash.isVisible());
        QVERIFY(!splash.main_window());
        QCOMPARE(open_main_windows(), 0);
        QVERIFY(!splash.timer->isActive());
    }

    // The program itself, run from a copy whose resource folder holds no icon.png: it
    // seeds its data directory, prints its two lines and keeps running past the splash.
    void the_program_starts_without_its_icon_file()
    {
        // Declared before the process, so it is destroyed after it: when a check fails early, the
        // QProcess destructor kills the program before the folder is removed.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QDir dir(root.path());
        QVERIFY(dir.mkpath(QStringLiteral("bin")));
        QVERIFY(dir.mkpath(QStringLiteral("share/tavolix/assets")));
        const QString program = dir.filePath(QStringLiteral("bin/tavolix"));
        // The copy leaves the build tree behind, so the empty share/tavolix beside bin serves as
        // the resource folder.
        QVERIFY(QFile::copy(QStringLiteral(TAVOLIX_BINARY), program));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("share/tavolix/assets/icon.png"))));

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVOLIX_DATA_DIR"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(root.path());
        process.start(program, {});
        QVERIFY(process.waitForStarted());

        QByteArray out;
        // The macro evaluates this expression repeatedly, and each pass appends what has arrived,
        // so lines split over several reads still count. The second condition ends the wait as
        // soon as the program has stopped instead of after 30 s.
        QTRY_VERIFY_WITH_TIMEOUT((out += process.readAllStandardOutput()).count('\n') >= 2
                                     || process.state() == QProcess::NotRunning,
                                 30000);
        QCOMPARE(out, QByteArray("Initializing/Verifying database...\nDatabase seeded successfully.\n"));
        // Past the 2.5 s of the splash window, with the main window up.
        QTest::qWait(3500);
        // Must be read before kill(), after which the state no longer tells whether the program
        // was still up by itself.
        const bool still_running = process.state() == QProcess::Running;
        process.kill();
        process.waitForFinished();
        QVERIFY2(still_running, process.readAllStandardError().constData());
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("data/database/pos.db"))));
    }
};

// Creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestSplashScreen)
#include "test_splash_screen.moc"
