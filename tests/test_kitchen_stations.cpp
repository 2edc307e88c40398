// Kitchen stations and the store's change watch, on a real store: the split of an order
// between the bar and the kitchen, each finishing its part, the faults of presses made
// on cards another screen moved on, and Recall.
#include "database/change_watcher.h"
#include "database/db.h"
#include "services/kitchen_card.h"
#include "services/kitchen_service.h"
#include "services/kitchen_stations.h"
#include "support/kitchen_fixtures.h"
#include "support/order_fixtures.h"
#include "support/widget_test.h"
#include "utils/clock.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

// Pizza is made in the kitchen, drinks at the bar.
void two_stations()
{
    // Stations hang on categories, found here by name. Categories not named, such as Burger, have
    // no station and their lines are left to the whole kitchen.
    set_station(QStringLiteral("Pizza"), QStringLiteral("Kitchen"));
    set_station(QStringLiteral("Drinks"), QStringLiteral("Bar"));
}

// Gives one line to each of the two stations. The time comes from Clock, so an order made under a
// clock override carries the overridden time.
Order pizza_and_coke(const QString &invoice = QStringLiteral("INV-1"), const QString &status = vocab::kPreparing)
{
    OrderSpec spec{invoice, Clock::now_utc(), vocab::kTakeAway};
    spec.status = status;
    spec.lines = {{QStringLiteral("Margherita Pizza"), 1, 180.0}, {QStringLiteral("Coke"), 2, 100.0}};
    return store_order(spec);
}

// Builds the open cards as one screen would see them; an empty station means the whole kitchen. A
// new session for each call lets it read what the service call before it committed.
std::vector<KitchenCard> cards_at(const QString &station)
{
    Session session = SessionLocal();
    return KitchenCard::build_all(session, KitchenService::open_orders(session), station);
}

QStringList line_names(const KitchenCard &card)
{
    QStringList out;
    for (const KitchenCard::Line &line : card.lines)
        out << line.product_name;
    return out;
}

// The parts as the whole-kitchen card words them, such as "Bar: Ready", in the card's own order.
QStringList part_texts(const KitchenCard &card)
{
    QStringList out;
    for (const KitchenCard::Part &part : card.parts)
        out << part.text();
    return out;
}

// For orders known to exist: the optional is dereferenced unchecked, so a deleted order has to be
// read with stored_order instead.
QString status_of(qint64 id) { return stored_order(id)->status.value_or(QString()); }

// The statement must yield at least one row, as COUNT(*) does even when it counts nothing, because
// the first row is taken unchecked.
qint64 count_rows(const QString &sql, const QVector<QVariant> &binds = {})
{
    Session session = SessionLocal();
    return session.select_rows(sql, binds).front().value(0).toLongLong();
}

} // namespace

// Calls the station services directly, without opening a window, and reads the outcome as cards,
// stored statuses or row counts. Categories start without a station, so each test first assigns
// those it needs. Two kinds of state are followed throughout: the status of the order and the part
// of each station in it.
class TestKitchenStations : public WidgetTest
{
    Q_OBJECT

public:
    TestKitchenStations() : WidgetTest(Start::Seeded) {}

private Q_SLOTS:
    void each_station_marks_its_part_and_the_order_is_ready_after_both()
    {
        two_stations();
        const Order order = pizza_and_coke();

        // Each station sees only its own lines; the whole kitchen sees every part.
        QCOMPARE(cards_at(QStringLiteral("Bar")).size(), size_t(1));
        QCOMPARE(line_names(cards_at(QStringLiteral("Bar")).front()), QStringList{"Coke"});
        QCOMPARE(line_names(cards_at(QStringLiteral("Kitchen")).front()), QStringList{"Margherita Pizza"});
        // A station with no line in the order gets no card at all, rather than an empty one.
        QCOMPARE(cards_at(QStringLiteral("Grill")).size(), size_t(0));
        // Bar comes first although the pizza line was stored first: the parts do not follow the
        // order of the lines.
        QCOMPARE(part_texts(cards_at(QString()).front()), (QStringList{"Bar: Preparing", "Kitchen: Preparing"}));

        // The last argument is the status the pressed card was showing. The bar's part is marked,
        // but the order stays Preparing while the kitchen's part is open.
        QVERIFY(KitchenStations::mark_station_ready(order.id, QStringLiteral("Bar"), vocab::kPreparing));
        QCOMPARE(status_of(order.id), vocab::kPreparing);
        QCOMPARE(cards_at(QStringLiteral("Bar")).size(), size_t(0)); // the bar is done with it
        QCOMPARE(cards_at(QStringLiteral("Kitchen")).size(), size_t(1));
        QCOMPARE(part_texts(cards_at(QString()).front()), (QStringList{"Bar: Ready", "Kitchen: Preparing"}));
        // A second press of the bar (another bar screen) changes nothing.
        QVERIFY(!KitchenStations::mark_station_ready(order.id, QStringLiteral("Bar"), vocab::kPreparing));

        // This was the last open part, so the same call now also moves the order itself to Ready.
        QVERIFY(KitchenStations::mark_station_ready(order.id, QStringLiteral("Kitchen"), vocab::kPreparing));
        QCOMPARE(status_of(order.id), vocab::kReady);
        QCOMPARE(cards_at(QString()).size(), size_t(0));
        // The ready time belongs to the order: two stations finished, yet there is one row.
        QCOMPARE(count_rows(QStringLiteral("SELECT COUNT(*) FROM kitchen_ready_times WHERE order_id = ?"), {order.id}), 1);
    }

    void lines_by_station_for_kitchen_tickets()
    {
        two_stations();
        OrderSpec spec{QStringLiteral("INV-2"), Clock::now_utc(), vocab::kDineIn};
        // The two drinks stand first and last, so they form one group only if lines that are not
        // neighbours are gathered.
        spec.lines = {{QStringLiteral("Coke"), 1, 50.0},
                      {QStringLiteral("Veg Burger"), 1, 120.0},
                      {QStringLiteral("Farmhouse Pizza"), 1, 220.0},
                      {QStringLiteral("Sprite"), 1, 50.0}};
        const Order order = store_order(spec);
        Session session = SessionLocal();
        const auto groups = KitchenStations::lines_by_station(session, order.id);
        // Bar, Kitchen, then the group without a station, which comes last although its burger was
        // stored before the pizza.
        QCOMPARE(groups.size(), size_t(3));
        QCOMPARE(groups[0].station, QStringLiteral("Bar"));
        QCOMPARE(groups[0].lines.size(), size_t(2));
        QCOMPARE(groups[1].station, QStringLiteral("Kitchen"));
        QCOMPARE(groups[2].station, QString()); // the burger's category has no station
        QCOMPARE(groups[2].lines.size(), size_t(1));
        // An unknown order gives an empty list, not an error.
        QVERIFY(KitchenStations::lines_by_station(session, 99999).empty());
    }

    void without_stations_everything_reads_as_before()
    {
        const Order order = pizza_and_coke();
        const std::vector<KitchenCard> cards = cards_at(QString());
        QCOMPARE(cards.size(), size_t(1));
        // Without stations there are no parts, not even a single unnamed one, and the order
        // finishes by the plain status step below.
        QVERIFY(cards.front().parts.empty());
        QCOMPARE(line_names(cards.front()), (QStringList{"Margherita Pizza", "Coke"}));
        QVERIFY(KitchenService::advance_order_status(order.id, vocab::kPreparing));
        QCOMPARE(status_of(order.id), vocab::kReady);
    }

    void whole_kitchen_finishes_what_no_station_screen_shows()
    {
        // The bar has no screen: the whole-kitchen view still finishes the order.
        set_station(QStringLiteral("Drinks"), QStringLiteral("Bar"));
        const Order order = pizza_and_coke();
        // Pizza has no station here, so it adds no part to the card; only the bar's is listed.
        QCOMPARE(part_texts(cards_at(QString()).front()), QStringList{"Bar: Preparing"});
        // The whole-kitchen step does not wait for open parts: the order becomes Ready although
        // the bar never marked its own.
        QVERIFY(KitchenService::advance_order_status(order.id, vocab::kPreparing));
        QCOMPARE(status_of(order.id), vocab::kReady);

        // The bar's part alone does not finish an order with lines of no station.
        const Order mixed = pizza_and_coke(QStringLiteral("INV-3"));
        QVERIFY(KitchenStations::mark_station_ready(mixed.id, QStringLiteral("Bar"), vocab::kPreparing));
        QCOMPARE(status_of(mixed.id), vocab::kPreparing);
        // The one card left is INV-3, kept open by its pizza; INV-1 is Ready already.
        QCOMPARE(cards_at(QString()).size(), size_t(1));
    }

    void deleted_category_falls_to_the_whole_kitchen()
    {
        two_stations();
        const Order order = pizza_and_coke();
        {
            Session session = SessionLocal();
            // The coke line was stored before its category goes. Its station is looked up through
            // the category, so the line loses the bar with it.
            session.execute(QStringLiteral("DELETE FROM categories WHERE id = ?"), {category_id(QStringLiteral("Drinks"))});
            session.commit();
        }
        QCOMPARE(cards_at(QStringLiteral("Bar")).size(), size_t(0));
        QCOMPARE(part_texts(cards_at(QString()).front()), QStringList{"Kitchen: Preparing"});
        Session session = SessionLocal();
        const auto groups = KitchenStations::lines_by_station(session, order.id);
        // The group without a station is the last one, so back() finds the coke there.
        QCOMPARE(groups.back().station, QString());
        QCOMPARE(groups.back().lines.size(), size_t(1));
    }

    void press_on_a_card_moved_on_changes_nothing_data()
    {
        QTest::addColumn<QString>("meanwhile"); // what another screen did to the order
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("shown_status");
        QTest::addColumn<QString>("stored_status");
        // The first column is a code that the test turns into SQL; empty text means nothing
        // happened meanwhile. Each row expects the press to be refused and the stored status to
        // stay as the other screen left it.
        QTest::newRow("whole kitchen marked it ready") << "ready" << "Bar" << vocab::kPreparing << vocab::kReady;
        QTest::newRow("voided") << "void" << "Bar" << vocab::kPreparing << vocab::kCancelled;
        QTest::newRow("deleted") << "delete" << "Bar" << vocab::kPreparing << QString();
        // Shown and stored status agree here, and the press is still refused: a station can finish
        // its part only in an order that is Preparing.
        QTest::newRow("still new at the till") << "" << "Bar" << vocab::kNew << vocab::kNew;
        // Grill is a real station in this test, through Burger, but this order holds no burger.
        QTest::newRow("station without lines in it") << "" << "Grill" << vocab::kPreparing << vocab::kPreparing;
        QTest::newRow("card built before a recall") << "ready" << "Bar" << vocab::kNew << vocab::kReady;
    }
    void press_on_a_card_moved_on_changes_nothing()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, station);
        QFETCH(QString, shown_status);
        QFETCH(QString, stored_status);
        two_stations();
        set_station(QStringLiteral("Burger"), QStringLiteral("Grill"));
        // The order starts in the status the card shows. The block below then changes it behind
        // the card's back.
        const Order order = pizza_and_coke(QStringLiteral("INV-1"), shown_status);
        {
            Session session = SessionLocal();
            // Plain SQL changes the status and nothing else, so a row found later in
            // kitchen_station_parts could only come from the press.
            if (meanwhile == QLatin1String("ready") || meanwhile == QLatin1String("void"))
                session.execute(QStringLiteral("UPDATE orders SET status = ? WHERE id = ?"),
                                {meanwhile == QLatin1String("ready") ? vocab::kReady : vocab::kCancelled, order.id});
            if (meanwhile == QLatin1String("delete"))
                session.execute(QStringLiteral("DELETE FROM orders WHERE id = ?"), {order.id});
            session.commit();
        }
        QVERIFY(!KitchenStations::mark_station_ready(order.id, station, shown_status));
        // A refused press must not leave its part behind either, whichever check turned it down.
        QCOMPARE(count_rows(QStringLiteral("SELECT COUNT(*) FROM kitchen_station_parts")), 0);
        const std::optional<Order> after = stored_order(order.id);
        QCOMPARE(after ? after->status.value_or(QString()) : QString(), stored_status);
    }

    void recall_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QStringList>("parts_after"); // as the whole kitchen then sees them
        // A recall from the whole kitchen reopens both parts; one from the bar reopens the bar's
        // and leaves the kitchen's Ready.
        QTest::newRow("whole kitchen") << QString() << QStringList{"Bar: Preparing", "Kitchen: Preparing"};
        QTest::newRow("at the bar") << QStringLiteral("Bar") << QStringList{"Bar: Preparing", "Kitchen: Ready"};
    }
    void recall()
    {
        QFETCH(QString, station);
        QFETCH(QStringList, parts_after);
        qint64 now = utc_at(2026, 9, 5, 20, 0).usec;
        // The lambda holds now by reference, so adding to it below moves the clock for all code
        // that asks Clock. It has to be in place before the first order is stored.
        ScopedClockOverride clock([&now] { return Timestamp{now}; });
        two_stations();
        const Order old = pizza_and_coke(QStringLiteral("INV-OLD"));
        QVERIFY(KitchenService::advance_order_status(old.id, vocab::kPreparing));
        now += 16 * 60 * qint64(1000000); // 16 minutes later: too old to recall
        const Order order = pizza_and_coke(QStringLiteral("INV-NEW"));
        QVERIFY(KitchenStations::mark_station_ready(order.id, QStringLiteral("Kitchen"), vocab::kPreparing));
        QVERIFY(KitchenStations::mark_station_ready(order.id, QStringLiteral("Bar"), vocab::kPreparing));
        QCOMPARE(status_of(order.id), vocab::kReady);
        // At this point INV-NEW has been ready for 14 minutes and INV-OLD for 16 + 14 = 30. Both
        // are Ready, so only the age can keep the old one off the list.
        now += 14 * 60 * qint64(1000000);

        std::vector<KitchenStations::Recallable> listed;
        {
            Session session = SessionLocal();
            listed = KitchenStations::recallable(session, station);
            // The order is ready and recent, but a station is offered only orders that have lines
            // for it.
            QVERIFY(KitchenStations::recallable(session, QStringLiteral("Grill")).empty());
        }
        QCOMPARE(listed.size(), size_t(1));
        QCOMPARE(listed.front().invoice_no, QStringLiteral("INV-NEW"));

        QVERIFY(KitchenStations::recall(order.id, station));
        QCOMPARE(status_of(order.id), vocab::kPreparing);
        QCOMPARE(part_texts(cards_at(QString()).front()), parts_after);
        QVERIFY(!KitchenStations::recall(order.id, station)); // no longer "Ready"
        // An id that no order has is answered with false as well.
        QVERIFY(!KitchenStations::recall(old.id + 1000, station));
        QCOMPARE(status_of(old.id), vocab::kReady);
    }

    // On a server the notice of a commit travels over the network: the watcher is asked
    // for a while before its answer counts.
    void watcher_sees_commits_of_other_connections()
    {
        std::unique_ptr<ChangeWatcher> watcher = ChangeWatcher::create();
        // Asks at least once, even with a limit of 0, and then every 10 ms until the limit has
        // passed. qWait keeps the event loop running meanwhile. A true answer uses the change up,
        // so the next call reports only what came after it.
        const auto changed = [&watcher](int within_ms) {
            QElapsedTimer clock;
            clock.start();
            do {
                if (watcher->poll())
                    return true;
                QTest::qWait(10);
            } while (clock.elapsed() < within_ms);
            return false;
        };
        // For a local store a single poll must be enough. With a server, 1500 ms is the longest
        // wait for a change and 300 ms the time in which none may turn up.
        const int wait = test_store_is_server() ? 1500 : 0;
        const int quiet = test_store_is_server() ? 300 : 0;
        changed(quiet); // a server watcher's connection settles
        QVERIFY(!changed(quiet));
        {
            Session reader = SessionLocal();
            reader.query<Order>().all(); // reading changes nothing
        }
        QVERIFY(!changed(quiet));
        pizza_and_coke();
        QVERIFY(changed(wait));
        QVERIFY(!changed(quiet)); // once per change
        {
            Session rolled_back = SessionLocal();
            // The update would touch every order, but after the rollback there is nothing to
            // announce.
            rolled_back.execute(QStringLiteral("UPDATE orders SET status = ?"), {vocab::kReady});
            rolled_back.rollback();
        }
        QVERIFY(!changed(quiet));
        // Kept open across the next check, so the watcher is asked once while the change is
        // pending and once after the commit.
        Session writer = SessionLocal();
        writer.execute(QStringLiteral("UPDATE orders SET status = ?"), {vocab::kReady});
        QVERIFY(!changed(quiet)); // not yet committed
        writer.commit();
        QVERIFY(changed(wait));
    }
};

QTEST_MAIN(TestKitchenStations)
#include "test_kitchen_stations.moc"
