// The one-time building of the read indexes on a store written without them: what the
// store reports while it builds, and the window that shows it.

#include "database/db.h"
#include "database/seed.h"
#include "support/order_fixtures.h"
#include "support/test_env.h"
#include "ui/index_build_window.h"
#include "ui/program_fonts.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// A store as an older version (or another program) left it: the tables without the read
// indexes, and some trade in them.
void older_store(TestDataDir &dir, int orders)
{
    dir.seed();
    Session s = SessionLocal();
    for (const ReadIndex &index : Base::read_indexes())
        s.execute_now(QStringLiteral("DROP INDEX IF EXISTS %1").arg(index.name()));
    s.execute_now(QStringLiteral("BEGIN"));
    for (int i = 0; i < orders; ++i) {
        s.execute_now(QStringLiteral("INSERT INTO orders (invoice_no, date_time, status, customer_id) VALUES (?, ?, ?, ?)"),
                      {QStringLiteral("INV-%1").arg(i), minutes_after_base(i).to_db_text(), vocab::kReady, i % 50});
        s.execute_now(QStringLiteral("INSERT INTO order_items (order_id, product_id, quantity) VALUES (?, 1, 1)"), {i + 1});
        s.execute_now(QStringLiteral("INSERT INTO payments (order_id, method, amount) VALUES (?, 'Cash', 1)"), {i + 1});
    }
    s.execute_now(QStringLiteral("COMMIT"));
}

int read_indexes_present()
{
    Session s = SessionLocal();
    int present = 0;
    for (const ReadIndex &index : Base::read_indexes())
        present += s.select_rows(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"), {index.name()})
                       .empty()
                       ? 0
                       : 1;
    return present;
}

} // namespace

class TestIndexBuild : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { apply_program_fonts(); }

    // Reported from nothing built to all built, never going back, with reports while
    // SQLite works on a table of some size; a second start builds and reports nothing.
    void the_store_reports_how_far_it_has_come()
    {
        TestDataDir dir;
        older_store(dir, 30000);
        const int total = int(Base::read_indexes().size());
        std::vector<IndexBuildProgress> seen;
        QVERIFY(create_read_indexes([&seen](const IndexBuildProgress &p) { seen.push_back(p); }));
        QCOMPARE(read_indexes_present(), total);

        QVERIFY(seen.size() >= size_t(total) + 1);
        QCOMPARE(seen.front().built, 0);
        QCOMPARE(seen.front().fraction, 0.0);
        QCOMPARE(seen.back().built, total);
        QCOMPARE(seen.back().fraction, 1.0);
        int built_reports = 0;
        for (size_t i = 0; i < seen.size(); ++i) {
            QCOMPARE(seen[i].total, total);
            QVERIFY(seen[i].fraction >= 0.0 && seen[i].fraction <= 1.0);
            if (i > 0) {
                QVERIFY(seen[i].built >= seen[i - 1].built);
                QVERIFY2(seen[i].fraction >= seen[i - 1].fraction, qPrintable(QString::number(i)));
                built_reports += seen[i].built > seen[i - 1].built ? 1 : 0;
            }
        }
        QCOMPARE(built_reports, total); // one report after each index

        seen.clear();
        QVERIFY(create_read_indexes([&seen](const IndexBuildProgress &p) { seen.push_back(p); }));
        QVERIFY(seen.empty());
    }

    // The start-up step as the program runs it: once the step has run a moment, the
    // application object is made and the window shows, saying what is done and that it
    // happens once, its bar following the store to the end.
    void the_window_shows_the_step()
    {
        TestDataDir dir;
        older_store(dir, 2000);
        int applications_made = 0;
        IndexBuildAnnouncer announcer([&applications_made] { ++applications_made; }, 0);
        QList<bool> visible;
        QList<int> bar;
        QVERIFY(create_read_indexes([&](const IndexBuildProgress &p) {
            announcer.report(p);
            visible << (announcer.window() && announcer.window()->isVisible());
            bar << (announcer.window() ? announcer.window()->progress_bar->value() : -1);
        }));
        QCOMPARE(applications_made, 1);
        IndexBuildWindow *window = announcer.window();
        QVERIFY(window);
        QVERIFY(!visible.isEmpty());
        QVERIFY(!visible.contains(false));
        QCOMPARE(bar.first(), 0);
        QCOMPARE(bar.last(), window->progress_bar->maximum());
        QCOMPARE(window->windowTitle(), QStringLiteral("Tavolix"));
        QCOMPARE(window->title_label->text(), QStringLiteral("Preparing the database"));
        QVERIFY(window->explanation_label->text().contains(QStringLiteral("This happens once")));
        QCOMPARE(window->progress_bar->text(), QStringLiteral("%1 of %1 indexes").arg(Base::read_indexes().size()));
        const QString dir_out = qEnvironmentVariable("TAVOLIX_SCREENSHOT_DIR");
        if (!dir_out.isEmpty())
            QVERIFY(window->grab().save(QDir(dir_out).filePath(QStringLiteral("index-build-window.png"))));
    }

    // A step over in a blink (a first start's empty store) or one with nothing to build
    // shows nothing, and makes no application object before its time.
    void a_quick_step_shows_nothing_data()
    {
        QTest::addColumn<bool>("indexes_missing");
        QTest::newRow("new empty store") << true;
        QTest::newRow("indexes present") << false;
    }
    void a_quick_step_shows_nothing()
    {
        QFETCH(bool, indexes_missing);
        TestDataDir dir;
        if (indexes_missing)
            older_store(dir, 0);
        else
            dir.seed();
        int applications_made = 0;
        IndexBuildAnnouncer announcer([&applications_made] { ++applications_made; });
        int reports = 0;
        QVERIFY(create_read_indexes([&](const IndexBuildProgress &p) {
            ++reports;
            announcer.report(p);
        }));
        QCOMPARE(reports > 0, indexes_missing);
        QVERIFY(!announcer.window());
        QCOMPARE(applications_made, 0);
    }
};

QTEST_MAIN(TestIndexBuild)
#include "test_index_build.moc"
