// The kitchen display, driven as the kitchen does: cards appear, one press per step.
#include "database/db.h"
#include "services/order_service.h"
#include "support/drawn_look.h"
#include "support/kitchen_fixtures.h"
#include "support/order_fixtures.h"
#include "support/test_env.h"
#include "support/widget_test.h"
#include "ui/kitchen_screen.h"
#include "ui/orders_screen.h"
#include "utils/clock.h"
#include "utils/constants.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// The cards in grid order, as (row, column, card).
struct PlacedCard
{
    int row = 0;
    int column = 0;
    QFrame *card = nullptr;
};

// Index order in a QGridLayout follows insertion, not position, so the cards are sorted before a
// test relies on "first" or "second".
std::vector<PlacedCard> placed_cards(KitchenScreen &screen)
{
    std::vector<PlacedCard> out;
    QGridLayout *grid = screen.grid_layout();
    for (int i = 0; i < grid->count(); ++i) {
        PlacedCard placed;
        int row_span = 0;
        int column_span = 0;
        grid->getItemPosition(i, &placed.row, &placed.column, &row_span, &column_span);
        // Anything in the grid that is not a QFrame gives a null card here but still counts as an
        // entry, so it would upset the size checks.
        placed.card = qobject_cast<QFrame *>(grid->itemAt(i)->widget());
        out.push_back(placed);
    }
    std::sort(out.begin(), out.end(), [](const PlacedCard &a, const PlacedCard &b) {
        // Pairs compare by row first and column second: (0, 3) comes before (1, 0), the order in
        // which the display is read.
        return std::make_pair(a.row, a.column) < std::make_pair(b.row, b.column);
    });
    return out;
}

// Null both for an empty grid and for several cards, so a QVERIFY on the result proves that
// exactly one card is there.
QFrame *only_card(KitchenScreen &screen)
{
    const std::vector<PlacedCard> cards = placed_cards(screen);
    return cards.size() == 1 ? cards.front().card : nullptr;
}

// Takes the first button found in the card and passes a null card through as null, so it can be
// chained onto only_card.
QPushButton *action_button(QFrame *card) { return card ? card->findChild<QPushButton *>() : nullptr; }

// Compares the raw label text, markup included: a line is found as "<b>2 x</b> Veg Burger", not as
// it reads on screen. The first match wins, and null means that no label has the text.
QLabel *label_with_text(QWidget *card, const QString &text)
{
    for (QLabel *label : card->findChildren<QLabel *>())
        if (label->text() == text)
            return label;
    return nullptr;
}

// What a card says about its order; the age, which moves on with the clock, is checked
// on its own (test_kitchen_window).
QStringList label_texts(QWidget *card)
{
    // findChildren follows the object tree, not the screen, so the lists compared with this result
    // also depend on the order in which a card creates its labels.
    QStringList out;
    for (QLabel *label : card->findChildren<QLabel *>())
        if (label->objectName() != QLatin1String("Age"))
            out << label->text();
    return out;
}

// The minute sets the place on the display, as older orders come first. The last number of a line
// is the amount for the whole line: 240 for two burgers.
OrderSpec sale(const QString &invoice, int minute, const QString &type = vocab::kTakeAway)
{
    OrderSpec spec{invoice, minutes_after_base(minute), type};
    spec.lines = {{QStringLiteral("Veg Burger"), 2, 240.0}};
    return spec;
}

} // namespace

class TestKitchenScreen : public WidgetTest
{
    Q_OBJECT

public:
    // The specs name products such as "Veg Burger" and look up table "4", none of which a test
    // creates, so the store has to start with the seed data.
    TestKitchenScreen() : WidgetTest(Start::Seeded) {}

private Q_SLOTS:
    void take_away_sale_moves_to_ready_in_two_presses()
    {
        const Order order = store_order(sale(QStringLiteral("INV-1"), 0));
        KitchenScreen screen;
        screen.show();

        QFrame *card = only_card(screen);
        QVERIFY(card);
        QCOMPARE(card->objectName(), QStringLiteral("OrderCard"));
        QCOMPARE(card->size(), QSize(300, 350));
        QVERIFY(drawn_with(card, QStringLiteral("border: 2px solid #E0E0E0")));
        // Paired with the check before it, this shows that drawn_with can tell the two borders
        // apart and does not simply accept what it is given.
        QVERIFY(!drawn_with(card, QStringLiteral("border: 2px solid #FF8C00"))); // the look is checked on what is drawn
        QVERIFY(label_with_text(card, QStringLiteral("#INV-1")));
        QLabel *badge = label_with_text(card, vocab::kTakeAway);
        QVERIFY(badge);
        QVERIFY(drawn_with(badge, QStringLiteral("background-color: #FEF9E7; color: #F1C40F")));
        QVERIFY(!drawn_with(badge, QStringLiteral("background-color: #F5EEF8")));
        QVERIFY(!drawn_with(badge, QStringLiteral("color: #9B59B6")));
        QPushButton *start = action_button(card);
        QCOMPARE(start->text(), QStringLiteral("Start Preparing"));
        QCOMPARE(start->accessibleDescription(), QStringLiteral("Start Preparing INV-1"));
        QVERIFY(drawn_with(start, QStringLiteral("background: ") + QString::fromLatin1(COLORS.btn_primary)));
        QVERIFY(!drawn_with(start, QStringLiteral("background: ") + QString::fromLatin1(COLORS.btn_cash)));

        // The click is handled before mouseClick returns: the new status is stored and the display
        // reloaded. The card is then fetched afresh, because one that reads differently is built
        // again and the old pointers may dangle.
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(stored_order(order.id)->status.value_or(QString()), vocab::kPreparing);
        card = only_card(screen);
        QVERIFY(card);
        QVERIFY(drawn_with(card, QStringLiteral("border: 2px solid #FF8C00")));
        QPushButton *ready = action_button(card);
        QCOMPARE(ready->text(), QStringLiteral("Mark Ready"));
        QCOMPARE(ready->accessibleDescription(), QStringLiteral("Mark Ready INV-1"));
        QVERIFY(drawn_with(ready, QStringLiteral("background: ") + QString::fromLatin1(COLORS.btn_cash)));

        // The click comes from a button inside this card, so the card cannot be deleted while the
        // click is still being handled. It has to leave the grid and be hidden at once and be
        // destroyed later; the QPointer turns null when that happens.
        const QPointer<QFrame> pressed = card;
        QTest::mouseClick(ready, Qt::LeftButton);
        QCOMPARE(stored_order(order.id)->status.value_or(QString()), vocab::kReady);
        QCOMPARE(screen.grid_layout()->count(), 0);
        QVERIFY(pressed && pressed->isHidden());
        QTRY_VERIFY(!pressed); // destroyed once the press is over

        OrdersScreen history;
        history.show();
        QCOMPARE(history.table()->item(0, 0)->text(), QStringLiteral("INV-1"));
        QCOMPARE(history.table()->item(0, 3)->text(), vocab::kReady);
    }

    // Two sales as checkout stores them, a second apart: the take-away one comes in new,
    // the dine-in one already in preparation at its table; the next tick shows both,
    // oldest first, and the history lists what the kitchen made of them.
    void sales_from_the_order_service_reach_the_display_and_the_history()
    {
        Cart cart;
        {
            Session session = SessionLocal();
            const Product burger = *session.query<Product>().where(QStringLiteral("name"), QStringLiteral("Veg Burger")).first();
            cart.insert(burger.id, CartEntry{burger, 2});
        }
        // Shown while there are no orders, so both cards below must come from the tick and not
        // from the first load.
        KitchenScreen screen;
        screen.show();
        QCOMPARE(screen.grid_layout()->count(), 0);

        // Seconds here, microseconds in the Timestamp. The invoice numbers expected below are
        // "INV-" followed by this value at the time of each sale.
        qint64 second = 1767225600;
        // The lambda holds a reference, so raising the variable between the sales moves the clock
        // for everything that reads it.
        ScopedClockOverride clock([&second]() { return Timestamp{second * 1000000}; });
        // 240 plus 12 makes 252, which the first payment amount covers in full.
        const auto sell = [&cart](const QString &type, std::optional<qint64> table) {
            const auto [order, error] = OrderService::create_order(1, type, table, std::nullopt, cart, 240.0, 12.0, 0.0,
                                                                   252.0, Payments::of(252.0, 0.0, 0.0));
            QVERIFY2(order, qPrintable(error));
        };
        sell(vocab::kTakeAway, std::nullopt);
        // Without this step both sales would read the same time, and neither the invoice numbers
        // nor the oldest-first order could tell them apart.
        ++second;
        sell(vocab::kDineIn, table_id_of(QStringLiteral("4")));

        // Raises the signal by name through the meta-object, since timeout is private to QTimer.
        // The connected reload runs before the call returns, so the test need not wait ten seconds
        // for a real tick.
        QMetaObject::invokeMethod(screen.timer(), "timeout");
        std::vector<PlacedCard> cards = placed_cards(screen);
        QCOMPARE(cards.size(), size_t(2));
        QFrame *take_away = cards[0].card;
        QFrame *dine_in = cards[1].card;
        QVERIFY(label_with_text(take_away, QStringLiteral("#INV-1767225600")));
        QVERIFY(drawn_with(take_away, QStringLiteral("border: 2px solid #E0E0E0")));
        QCOMPARE(action_button(take_away)->text(), QStringLiteral("Start Preparing"));
        QVERIFY(label_with_text(dine_in, QStringLiteral("#INV-1767225601")));
        QVERIFY(drawn_with(dine_in, QStringLiteral("border: 2px solid #FF8C00")));
        QVERIFY(label_with_text(dine_in, QStringLiteral("Table: 4")));
        QCOMPARE(action_button(dine_in)->text(), QStringLiteral("Mark Ready"));
        QCOMPARE(label_texts(dine_in).last(), QStringLiteral("<b>2 x</b> Veg Burger"));

        // The dine-in order is already in preparation, so this one press makes it ready and takes
        // it off the display. The press after it moves the take-away order just one step, to
        // preparing, and that card stays.
        QTest::mouseClick(action_button(dine_in), Qt::LeftButton);
        cards = placed_cards(screen);
        QCOMPARE(cards.size(), size_t(1));
        QTest::mouseClick(action_button(cards[0].card), Qt::LeftButton);

        OrdersScreen history;
        history.show();
        // The history lists the newest sale first, the reverse of the kitchen display.
        QCOMPARE(history.table()->item(0, 0)->text(), QStringLiteral("INV-1767225601"));
        QCOMPARE(history.table()->item(0, 3)->text(), vocab::kReady);
        QCOMPARE(history.table()->item(1, 0)->text(), QStringLiteral("INV-1767225600"));
        QCOMPARE(history.table()->item(1, 3)->text(), vocab::kPreparing);
    }

    // No row gives a status, so the difference between "Mark Ready" and "Start Preparing" comes
    // from the order type alone: dine-in orders open as already in preparation, delivery orders as
    // new.
    void card_by_order_type_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("table"); // empty: none
        QTest::addColumn<QString>("border");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("table_line"); // empty: none shown
        QTest::newRow("dine in at table 4") << vocab::kDineIn << "4" << "#FF8C00"
                                            << "background-color: #E8F8F5; color: #1ABC9C" << "Mark Ready" << "Table: 4";
        QTest::newRow("delivery") << vocab::kDelivery << "" << "#E0E0E0"
                                  << "background-color: #F5EEF8; color: #9B59B6" << "Start Preparing" << "";
        // The order carries a table id that belongs to no table. The card must still appear,
        // without a table line.
        QTest::newRow("dine in at a vanished table") << vocab::kDineIn << "gone" << "#FF8C00"
                                                     << "background-color: #E8F8F5; color: #1ABC9C" << "Mark Ready" << "";
    }
    void card_by_order_type()
    {
        QFETCH(QString, type);
        QFETCH(QString, table);
        QFETCH(QString, border);
        QFETCH(QString, badge);
        QFETCH(QString, button);
        QFETCH(QString, table_line);
        OrderSpec spec = sale(QStringLiteral("INV-2"), 0, type);
        if (table == QLatin1String("gone"))
            spec.table_id = 4242;
        else if (!table.isEmpty())
            spec.table_id = table_id_of(table);
        store_order(spec);
        KitchenScreen screen;
        screen.show();

        QFrame *card = only_card(screen);
        QVERIFY(card);
        QVERIFY(drawn_with(card, QStringLiteral("border: 2px solid ") + border));
        QVERIFY(drawn_with(label_with_text(card, type), badge));
        QCOMPARE(action_button(card)->text(), button);
        // The labels are expected in a fixed order: number, type, the table if there is one, then
        // the lines. A missing table leaves no empty label behind.
        QStringList expected{QStringLiteral("#INV-2"), type};
        if (!table_line.isEmpty())
            expected << table_line;
        expected << QStringLiteral("<b>2 x</b> Veg Burger");
        QCOMPARE(label_texts(card), expected);
        if (!table_line.isEmpty())
            QVERIFY(drawn_with(label_with_text(card, table_line), QStringLiteral("color: #7F8C8D")));
    }

    // A reload keeps the card of an order that reads the same and builds again the card
    // of an order whose status, lines, products or table read differently.
    void reload_rebuilds_only_the_cards_that_changed_data()
    {
        QTest::addColumn<QString>("change"); // SQL run by another terminal; ? is the order
        QTest::addColumn<bool>("rebuilt");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("button");
        const QString line = QStringLiteral("<b>2 x</b> Veg Burger");
        QTest::newRow("nothing") << QString() << false << QStringList{"#INV-B", "Take Away", "Table: 4", line}
                                 << "Start Preparing";
        QTest::newRow("moved on elsewhere") << "UPDATE orders SET status = 'Preparing' WHERE id = ?" << true
                                            << QStringList{"#INV-B", "Take Away", "Table: 4", line} << "Mark Ready";
        // Product 15 is Coke in the seed data, as the expected label shows. This row changes
        // neither the order row nor its first line, so a reload that compared only those would
        // miss it.
        QTest::newRow("line added")
            << "INSERT INTO order_items (order_id, product_id, quantity, notes) VALUES (?, 15, 1, 'no ice')" << true
            << QStringList{"#INV-B", "Take Away", "Table: 4", line, "<b>1 x</b> Coke", "Note: no ice"} << "Start Preparing";
        // "AND ? > 0" is true for any stored id. It gives this statement the single parameter that
        // the others have, so one call can run them all.
        QTest::newRow("product renamed") << "UPDATE products SET name = 'Veggie Burger' WHERE name = 'Veg Burger' AND ? > 0"
                                         << true << QStringList{"#INV-B", "Take Away", "Table: 4", "<b>2 x</b> Veggie Burger"}
                                         << "Start Preparing";
        QTest::newRow("table renumbered") << "UPDATE restaurant_tables SET number = '40' WHERE number = '4' AND ? > 0"
                                          << true << QStringList{"#INV-B", "Take Away", "Table: 40", line}
                                          << "Start Preparing";
    }
    void reload_rebuilds_only_the_cards_that_changed()
    {
        QFETCH(QString, change);
        QFETCH(bool, rebuilt);
        QFETCH(QStringList, labels);
        QFETCH(QString, button);
        // The control card: it has no table and no Veg Burger, so none of the changes alters what
        // it reads, and its card has to survive all of them.
        OrderSpec first = sale(QStringLiteral("INV-A"), 0);
        first.lines = {{QStringLiteral("Coke"), 1, 50.0}};
        store_order(first);
        OrderSpec second = sale(QStringLiteral("INV-B"), 1);
        second.table_id = table_id_of(QStringLiteral("4"));
        const Order changed = store_order(second);
        KitchenScreen screen;
        screen.show();
        // The orders are one minute apart, so INV-A takes the first place and INV-B the second.
        // QPointers are used because a reload may destroy either card.
        const QPointer<QFrame> kept = placed_cards(screen).at(0).card;
        const QPointer<QFrame> before = placed_cards(screen).at(1).card;

        // Committed through a session of its own, as another terminal would do it, so the screen
        // learns of the change only from the next tick.
        if (!change.isEmpty()) {
            Session other = SessionLocal();
            other.execute(change, {changed.id});
            other.commit();
        }
        QMetaObject::invokeMethod(screen.timer(), "timeout");
        const std::vector<PlacedCard> cards = placed_cards(screen);
        QCOMPARE(cards.size(), size_t(2));
        // Compares addresses, not contents: the very same widget must still be in place, not an
        // equal one built anew.
        QCOMPARE(cards[0].card, kept.data());
        QCOMPARE(label_texts(cards[0].card), (QStringList{"#INV-A", "Take Away", "<b>1 x</b> Coke"}));
        // This holds whether or not the replaced card is gone by now: a destroyed one reads as
        // null and so still differs from the card in the grid.
        QCOMPARE(cards[1].card != before.data(), rebuilt);
        QCOMPARE(cards[1].row, 0);
        QCOMPARE(cards[1].column, 1);
        QCOMPARE(label_texts(cards[1].card), labels);
        QCOMPARE(action_button(cards[1].card)->text(), button);
        // A child added to a parent that is already visible starts out hidden, and a layout shows
        // it only on a later turn of the event loop. The reload therefore has to show a rebuilt
        // card itself to pass here.
        QVERIFY(cards[1].card->isVisible());
        if (rebuilt)
            QTRY_VERIFY(!before); // the card it replaced is destroyed
    }

    void five_open_orders_fill_a_row_and_start_another()
    {
        // Stored out of time order; a ready order does not take a place.
        for (int minute : {30, 10, 50, 20, 40})
            store_order(sale(QStringLiteral("INV-%1").arg(minute), minute));
        // Minute 5 is earlier than all the others, so if ready orders were listed this one would
        // take the first place and push every card along.
        OrderSpec ready = sale(QStringLiteral("INV-READY"), 5);
        ready.status = vocab::kReady;
        store_order(ready);
        KitchenScreen screen;
        screen.show();

        const std::vector<PlacedCard> cards = placed_cards(screen);
        QCOMPARE(cards.size(), size_t(5));
        const QStringList expected{"INV-10", "INV-20", "INV-30", "INV-40", "INV-50"};
        for (int i = 0; i < 5; ++i) {
            // Four cards to a row: index 3 is at row 0, column 3, and index 4, which is INV-50,
            // opens row 1 at column 0.
            QCOMPARE(cards[i].row, i / 4);
            QCOMPARE(cards[i].column, i % 4);
            QVERIFY2(label_with_text(cards[i].card, QLatin1Char('#') + expected[i]), qPrintable(expected[i]));
        }
    }

    void empty_display_shows_nothing()
    {
        KitchenScreen screen;
        screen.show();
        QCOMPARE(screen.grid_layout()->count(), 0);
        // Searches the widget inside the scroll area, so a placeholder text outside the grid would
        // be noticed too.
        QVERIFY(screen.card_area()->widget()->findChildren<QLabel *>().isEmpty());
    }

    void line_note_shows_under_its_line()
    {
        OrderSpec spec = sale(QStringLiteral("INV-3"), 0);
        // Three kinds of line: a note with markup in it, an empty note, and no note given at all.
        // The last two must both show no "Note:" label.
        spec.lines = {{QStringLiteral("Margherita Pizza"), 1, 180.0, QStringLiteral("extra <b>cheese</b>")},
                      {QStringLiteral("Coke"), 2, 100.0, QString()},
                      {QStringLiteral("Garlic Bread"), 1, 90.0}};
        store_order(spec);
        KitchenScreen screen;
        screen.show();

        QFrame *card = only_card(screen);
        QVERIFY(card);
        // The note stands directly after the line it belongs to and before the next one, so the
        // kitchen cannot read it as a note on the Coke.
        QCOMPARE(label_texts(card), (QStringList{"#INV-3", "Take Away", "<b>1 x</b> Margherita Pizza",
                                                 "Note: extra <b>cheese</b>", "<b>2 x</b> Coke", "<b>1 x</b> Garlic Bread"}));
        QLabel *note = label_with_text(card, QStringLiteral("Note: extra <b>cheese</b>"));
        QVERIFY(note->font().italic());
        // QFont reports -1 for pixelSize when the size was set in points, and the reverse, so this
        // check and the pointSize one further down fix the unit as well as the number.
        QCOMPARE(note->font().pixelSize(), 11);
        QCOMPARE(note->textFormat(), Qt::PlainText); // shown as written, not as markup
        QVERIFY(drawn_with(note, QStringLiteral("color: ") + QString::fromLatin1(COLORS.btn_danger)));
        QLabel *line = label_with_text(card, QStringLiteral("<b>1 x</b> Margherita Pizza"));
        QCOMPARE(line->font().pointSize(), 12);
        QVERIFY(line->wordWrap());
    }

    // Another terminal deleted the order after the card was built: nothing is written.
    void card_whose_order_vanished_changes_nothing()
    {
        const Order gone = store_order(sale(QStringLiteral("INV-GONE"), 0));
        const Order kept = store_order(sale(QStringLiteral("INV-KEPT"), 1));
        KitchenScreen screen;
        screen.show();
        // INV-GONE is a minute older and so comes first; the description is checked to be sure
        // that the press lands on the order about to be deleted.
        QPushButton *start = action_button(placed_cards(screen).front().card);
        QCOMPARE(start->accessibleDescription(), QStringLiteral("Start Preparing INV-GONE"));
        {
            Session session = SessionLocal();
            session.remove(gone);
            session.commit();
        }
        // No reload has run since the deletion, so the button still stands for an order that is no
        // longer stored.
        QTest::mouseClick(start, Qt::LeftButton);

        QVERIFY(!stored_order(gone.id));
        QCOMPARE(stored_order(kept.id)->status.value_or(QString()), vocab::kNew);
        {
            Session session = SessionLocal();
            // One order is left: the press did not insert the deleted one again.
            QCOMPARE(session.query<Order>().count(), 1);
        }
        // The press ends in a reload even though nothing was written, which is what removes the
        // orphaned card.
        QFrame *card = only_card(screen);
        QVERIFY(card && label_with_text(card, QStringLiteral("#INV-KEPT")));
    }

    // A card left behind by another screen or till: the press writes nothing, and the
    // reload shows the order as it stands now.
    void stale_card_changes_nothing_and_reloads_data()
    {
        QTest::addColumn<QString>("elsewhere"); // the status another screen or till set
        QTest::addColumn<QString>("shown");     // the card's button after the press; empty: no card
        // The hardest row: a press that advanced whatever status is stored would carry this order
        // on to ready. It must stay at preparing, because the card offered the step from new.
        QTest::newRow("moved on to preparing") << vocab::kPreparing << QStringLiteral("Mark Ready");
        QTest::newRow("finished meanwhile") << vocab::kReady << QString();
        QTest::newRow("voided meanwhile") << vocab::kCancelled << QString();
    }
    void stale_card_changes_nothing_and_reloads()
    {
        QFETCH(QString, elsewhere);
        QFETCH(QString, shown);
        const Order order = store_order(sale(QStringLiteral("INV-4"), 0));
        KitchenScreen screen;
        screen.show();
        QPushButton *start = action_button(only_card(screen));
        QCOMPARE(start->text(), QStringLiteral("Start Preparing"));
        {
            // Changes the status behind the screen's back; no tick follows, so the card still
            // offers "Start Preparing" when it is pressed.
            Session session = SessionLocal();
            session.execute(QStringLiteral("UPDATE orders SET status = ? WHERE id = ?"), {elsewhere, order.id});
            session.commit();
        }
        QTest::mouseClick(start, Qt::LeftButton);
        // Checked against the status set elsewhere, not the one the button would have set, so an
        // overwrite by the stale press fails here.
        QCOMPARE(stored_order(order.id)->status.value_or(QString()), elsewhere);
        if (shown.isEmpty())
            QVERIFY(placed_cards(screen).empty());
        else
            QCOMPARE(action_button(only_card(screen))->text(), shown);
    }

    void refresh_and_timer_pick_up_a_sale_stored_elsewhere()
    {
        KitchenScreen screen;
        QVERIFY(screen.timer()->isActive()); // from construction, before the page is shown
        // In milliseconds: a sale made at another till appears within about ten seconds.
        QCOMPARE(screen.timer()->interval(), 10000);
        QVERIFY(!screen.timer()->isSingleShot());
        screen.show();
        QCOMPARE(screen.grid_layout()->count(), 0);

        store_order(sale(QStringLiteral("INV-5"), 0));
        QMetaObject::invokeMethod(screen.timer(), "timeout");
        QFrame *card = only_card(screen);
        QVERIFY(card && label_with_text(card, QStringLiteral("#INV-5")));

        // The second sale is fetched by the button instead of the timer, so each way of reloading
        // has a new card of its own to show.
        store_order(sale(QStringLiteral("INV-6"), 1, vocab::kDineIn));
        QTest::mouseClick(button_named(&screen, QStringLiteral("Refresh")), Qt::LeftButton);
        QCOMPARE(placed_cards(screen).size(), size_t(2));
    }

    // A tick while another page is shown need not rebuild: showing the page reloads.
    void hidden_page_catches_up_when_shown()
    {
        KitchenScreen screen;
        // Stored after the screen is built and before it is shown, so neither the construction nor
        // the hidden tick may be what loads it.
        store_order(sale(QStringLiteral("INV-7"), 0));
        QMetaObject::invokeMethod(screen.timer(), "timeout");
        QCOMPARE(screen.grid_layout()->count(), 0);
        screen.show();
        QVERIFY(only_card(screen));

        // The same again for a page that has been shown before: catching up must happen on every
        // show, not just the first. The timer also has to keep running while the page is hidden.
        screen.hide();
        store_order(sale(QStringLiteral("INV-8"), 1));
        QMetaObject::invokeMethod(screen.timer(), "timeout");
        screen.show();
        QCOMPARE(placed_cards(screen).size(), size_t(2));
        QVERIFY(screen.timer()->isActive());
    }

    void scroll_position_survives_reloads()
    {
        for (int i = 0; i < 20; ++i) // five rows of four
            store_order(sale(QStringLiteral("INV-%1").arg(100 + i), i));
        KitchenScreen screen;
        screen.resize(1400, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QScrollBar *bar = screen.card_area()->verticalScrollBar();
        // The scroll range is known only after the layout has run, hence the retry. Five rows of
        // cards 350 high need at least 1750, which leaves more than 800 to scroll in a window 800
        // high.
        QTRY_VERIFY(bar->maximum() > 800);
        // Kept 100 short of the end, so that a view thrown to the bottom by a reload is told apart
        // from one that stayed where it was.
        const int fourth_row = bar->maximum() - 100;
        bar->setValue(fourth_row);

        QMetaObject::invokeMethod(screen.timer(), "timeout");
        // Layout work is posted to the event loop, so a jump caused by it would show only after
        // the events have been processed.
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), fourth_row);

        QTest::mouseClick(button_named(&screen, QStringLiteral("Refresh")), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), fourth_row);

        // Another page was shown meanwhile; coming back reloads in place.
        screen.hide();
        screen.show();
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), fourth_row);
        QApplication::setActiveWindow(&screen); // a pressed button then holds the keyboard focus

        // A press on the fourth row: the card is rebuilt in place, the view stays put.
        QFrame *card = placed_cards(screen)[13].card;
        // Index 13 is row 3, column 1. When a focused widget is hidden Qt passes the focus on, and
        // a scroll area scrolls to the child that receives it. Without focus on the button, the
        // press could not provoke that jump.
        action_button(card)->setFocus(Qt::MouseFocusReason); // as a real click gives it
        QTest::mouseClick(action_button(card), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), fourth_row);
        // The order keeps its place although its status changed, because the cards are sorted by
        // time.
        QCOMPARE(action_button(placed_cards(screen)[13].card)->text(), QStringLiteral("Mark Ready"));
    }

    void store_failure_is_reported_and_the_cards_stay()
    {
        store_order(sale(QStringLiteral("INV-9"), 0));
        KitchenScreen screen;
        screen.show();
        QFrame *before = only_card(screen);
        {
            // The orders can still be read and only their lines fail, so the error strikes partway
            // through a reload. The screen must not have cleared its cards by then.
            Session session = SessionLocal();
            session.execute_now(QStringLiteral("DROP TABLE order_items"));
        }
        SeenMessageBox box;
        // Set up before the click: a modal message box keeps mouseClick from returning until it is
        // closed, so nothing after the click could close it.
        close_next_message_box(&box);
        QTest::mouseClick(button_named(&screen, QStringLiteral("Refresh")), Qt::LeftButton);
        QVERIFY(box.seen);
        QCOMPARE(box.title, QStringLiteral("Database Error"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY2(box.text.contains(QStringLiteral("no such table: order_items")), qPrintable(box.text));
        // The same card widget is still there, and it is pressed again below.
        QCOMPARE(only_card(screen), before);

        {
            Session session = SessionLocal();
            session.execute_now(QStringLiteral("DROP TABLE orders"));
        }
        // A fresh record, so that "seen" cannot be left over from the first box. The text must now
        // name orders, which ties this error to the table dropped last.
        SeenMessageBox press_box;
        close_next_message_box(&press_box);
        QTest::mouseClick(action_button(before), Qt::LeftButton);
        QVERIFY(press_box.seen);
        QVERIFY2(press_box.text.contains(QStringLiteral("no such table: orders")), qPrintable(press_box.text));
    }

    void render_screenshots()
    {
        // Without the variable the test is skipped, so an ordinary run writes no picture.
        const QString dir = qEnvironmentVariable("TAVOLIX_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("set TAVOLIX_SCREENSHOT_DIR to render the kitchen display");
        OrderSpec take_away{QStringLiteral("INV-1757080800"), utc_at(2026, 9, 5, 14, 0), vocab::kTakeAway};
        take_away.lines = {{QStringLiteral("Chicken Burger"), 2, 300.0}, {QStringLiteral("French Fries"), 1, 100.0},
                           {QStringLiteral("Coke"), 2, 100.0}};
        OrderSpec dine_in{QStringLiteral("INV-1757081100"), utc_at(2026, 9, 5, 14, 5), vocab::kDineIn};
        // Looked up by number, because the id depends on the seed data.
        dine_in.table_id = table_id_of(QStringLiteral("4"));
        dine_in.lines = {{QStringLiteral("Margherita Pizza"), 1, 180.0, QStringLiteral("Extra cheese, well done")},
                         {QStringLiteral("Garlic Bread"), 2, 180.0},
                         {QStringLiteral("Cold Coffee"), 2, 240.0, QStringLiteral("Less sugar")}};
        OrderSpec delivery{QStringLiteral("INV-1757081400"), utc_at(2026, 9, 5, 14, 10), vocab::kDelivery};
        delivery.lines = {{QStringLiteral("White Sauce Pasta"), 1, 160.0}, {QStringLiteral("Chocolate Shake"), 1, 130.0}};
        delivery.notes = QStringLiteral("no onions, extra spicy");
        OrderSpec preparing{QStringLiteral("INV-1757081700"), utc_at(2026, 9, 5, 14, 15), vocab::kDelivery};
        preparing.status = vocab::kPreparing;
        preparing.lines = {{QStringLiteral("Farmhouse Pizza"), 1, 220.0}};
        OrderSpec second_row{QStringLiteral("INV-1757082000"), utc_at(2026, 9, 5, 14, 20), vocab::kTakeAway};
        second_row.lines = {{QStringLiteral("Vanilla Ice Cream"), 3, 240.0}};
        for (const OrderSpec &spec : {take_away, dine_in, delivery, preparing, second_row})
            store_order(spec);
        // Shown at 14:25: the oldest cards late, the middle ones amber, the newest fresh.
        ScopedClockOverride clock([] { return utc_at(2026, 9, 5, 14, 25); });

        QWidget stack; // the main window's stack gives every page its background and text colour
        // A style sheet without a selector applies to the child widgets too, so the cards are
        // drawn over the same inherited colours as in the main window.
        stack.setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                                .arg(QString::fromLatin1(COLORS.main_bg), QString::fromLatin1(COLORS.text_dark)));
        auto *layout = new QVBoxLayout(&stack);
        layout->setContentsMargins(0, 0, 0, 0);
        // Owned by the stack, which deletes it together with the layout; neither needs a delete
        // here.
        layout->addWidget(new KitchenScreen(&stack));
        stack.resize(1400, 900);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        // Gives queued layout and paint work time to finish, so that the picture does not catch a
        // half-built page.
        QTest::qWait(50);
        // save() returns false if the file cannot be written, for example when the folder does not
        // exist, and that fails the test.
        QVERIFY(stack.grab().save(dir + QStringLiteral("/kitchen_display.png")));
    }
};

// Unlike the inventory tests this one needs a QApplication, which QTEST_MAIN creates when the
// widgets module is in use.
QTEST_MAIN(TestKitchenScreen)
#include "test_kitchen_screen.moc"
