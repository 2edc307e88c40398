// The kitchen's order-status machine and what a kitchen card reads, without widgets.
#include "database/db.h"
#include "services/kitchen_card.h"
#include "services/kitchen_service.h"
#include "support/order_fixtures.h"
#include "support/test_env.h"

#include <QtTest>

#include <memory>

// Checks the order-status step and the building of kitchen cards against a small store of its own.
// Qt Test runs init before and cleanup after each test function and each data row, so a test may
// write to the store, or drop a table, without touching the next. The store tests put orders in
// with store_order or plain SQL, call KitchenService or KitchenCard, and read the result back
// through stored_order or a session. The look test fills a KitchenCard by hand and needs no order.
class TestKitchenService : public QObject
{
    Q_OBJECT

private:
    // Owns the data directory from init to cleanup. A pointer is used so that each test can start
    // with a new one.
    std::unique_ptr<TestDataDir> data_;

private Q_SLOTS:
    void init()
    {
        // The seeded rows are part of what the tests expect: tables 1 to 10 carry their id as
        // their name, and the products used have the ids 1 to 20.
        data_ = std::make_unique<TestDataDir>();
        data_->seed();
    }
    void cleanup() { data_.reset(); }

    void next_status_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next"); // empty: no way forward
        QTest::newRow("new") << vocab::kNew << vocab::kPreparing;
        QTest::newRow("preparing") << vocab::kPreparing << vocab::kReady;
        QTest::newRow("ready is final") << vocab::kReady << QString();
        QTest::newRow("cancelled is final") << vocab::kCancelled << QString();
        // Status text is matched exactly. The lower-case word is not vocab::kNew, so it leads
        // nowhere.
        QTest::newRow("unknown text") << QStringLiteral("new") << QString();
    }
    void next_status()
    {
        QFETCH(QString, current);
        QFETCH(QString, next);
        // "No next status" is an empty optional; value_or turns it into the empty text that the
        // table uses for it.
        QCOMPARE(KitchenService::next_status(current).value_or(QString()), next);
    }

    // The step is taken from the status the caller saw, and only while the stored status
    // is still that one: an order moved on or voided elsewhere meanwhile is left as it is.
    // Only the status column changes.
    void advance_order_status_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("seen");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("after");
        QTest::newRow("new to preparing") << vocab::kNew << vocab::kNew << true << vocab::kPreparing;
        QTest::newRow("preparing to ready") << vocab::kPreparing << vocab::kPreparing << true << vocab::kReady;
        QTest::newRow("ready stays") << vocab::kReady << vocab::kReady << false << vocab::kReady;
        QTest::newRow("cancelled stays") << vocab::kCancelled << vocab::kCancelled << false << vocab::kCancelled;
        // From here on the two statuses differ. Stepping from the stored Preparing would give
        // Ready and skip a stage the caller never saw, so nothing may change.
        QTest::newRow("seen new, stored preparing") << vocab::kPreparing << vocab::kNew << false << vocab::kPreparing;
        QTest::newRow("seen new, stored ready") << vocab::kReady << vocab::kNew << false << vocab::kReady;
        // The stored status lags behind the one seen: a step taken blindly from the seen Preparing
        // would write Ready over New.
        QTest::newRow("seen preparing, stored new") << vocab::kNew << vocab::kPreparing << false << vocab::kNew;
        QTest::newRow("seen new, voided") << vocab::kCancelled << vocab::kNew << false << vocab::kCancelled;
        QTest::newRow("seen preparing, voided") << vocab::kCancelled << vocab::kPreparing << false << vocab::kCancelled;
    }
    void advance_order_status()
    {
        QFETCH(QString, stored);
        QFETCH(QString, seen);
        QFETCH(bool, changed);
        QFETCH(QString, after);
        OrderSpec spec{QStringLiteral("INV-1"), minutes_after_base(0)};
        spec.status = stored;
        // Total and payment get recognisable values so that the checks below can tell that the
        // step left them alone.
        spec.grand_total = 105.0;
        spec.payment_status = vocab::kPaid;
        const Order order = store_order(spec);

        // The result tells whether the row changed; false is the normal answer for an overtaken
        // order, not an error.
        QCOMPARE(KitchenService::advance_order_status(order.id, seen), changed);

        const std::optional<Order> now = stored_order(order.id);
        // Must come before the dereferences below: stored_order gives an empty optional when the
        // order is gone.
        QVERIFY(now);
        QCOMPARE(now->status.value_or(QString()), after);
        QCOMPARE(now->grand_total.value_or(0), 105.0);
        QCOMPARE(now->payment_status.value_or(QString()), vocab::kPaid);
        QCOMPARE(now->date_time->usec, spec.at.usec);
    }

    void advance_of_a_vanished_order_changes_nothing()
    {
        const Order kept = store_order({QStringLiteral("INV-1"), minutes_after_base(0)});
        // The store holds this one order, so its id plus one belongs to no row. That counts as
        // "nothing changed" and answers false.
        QCOMPARE(KitchenService::advance_order_status(kept.id + 1, vocab::kNew), false);
        Session session = SessionLocal();
        QCOMPARE(session.query<Order>().count(), 1);
        QCOMPARE(session.get<Order>(kept.id)->status.value_or(QString()), vocab::kNew);
    }

    void advance_fails_loudly_when_the_store_is_gone()
    {
        const Order order = store_order({QStringLiteral("INV-1"), minutes_after_base(0)});
        Session session = SessionLocal();
        // Makes the statement itself fail. The error has to reach the caller as DatabaseError,
        // because false would read as "another screen was faster".
        session.execute_now(QStringLiteral("DROP TABLE orders"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, KitchenService::advance_order_status(order.id, vocab::kNew));
    }

    void open_orders_are_new_and_preparing_oldest_first()
    {
        OrderSpec late{QStringLiteral("INV-LATE"), minutes_after_base(30)};
        OrderSpec ready{QStringLiteral("INV-READY"), minutes_after_base(5)};
        ready.status = vocab::kReady;
        OrderSpec cancelled{QStringLiteral("INV-CANCELLED"), minutes_after_base(6)};
        cancelled.status = vocab::kCancelled;
        OrderSpec early{QStringLiteral("INV-EARLY"), minutes_after_base(-30), vocab::kDineIn};
        OrderSpec middle{QStringLiteral("INV-MIDDLE"), minutes_after_base(10), vocab::kDelivery};
        // Stored out of time order on purpose: by order of storing the list would be LATE, EARLY,
        // MIDDLE. READY and CANCELLED lie in time between EARLY and MIDDLE, so a slip in the
        // status filter shows in the middle of the list.
        for (const OrderSpec &spec : {late, ready, cancelled, early, middle})
            store_order(spec);

        Session session = SessionLocal();
        QStringList invoices;
        for (const Order &order : KitchenService::open_orders(session))
            invoices << order.invoice_no.value_or(QString());
        // The outer parentheses are needed: the preprocessor would otherwise split the braced list
        // at its commas into extra macro arguments.
        QCOMPARE(invoices, (QStringList{"INV-EARLY", "INV-MIDDLE", "INV-LATE"}));
    }

    void card_reads_table_lines_and_notes()
    {
        OrderSpec spec{QStringLiteral("INV-7"), minutes_after_base(0), vocab::kDineIn};
        spec.table_id = table_id_of(QStringLiteral("4"));
        // A line is product, quantity, amount for the whole line (2 pizzas at 180 make 360) and
        // note. The three notes cover a text, an empty text and none at all.
        spec.lines = {{QStringLiteral("Margherita Pizza"), 2, 360.0, QStringLiteral("extra cheese")},
                      {QStringLiteral("Coke"), 1, 50.0, QString()},
                      {QStringLiteral("Garlic Bread"), 3, 270.0, std::nullopt}};
        const Order order = store_order(spec);

        Session session = SessionLocal();
        const KitchenCard card = KitchenCard::build(session, order);
        QCOMPARE(card.order_id, order.id);
        QCOMPARE(card.status, vocab::kPreparing);
        QCOMPARE(card.title, QStringLiteral("#INV-7"));
        QCOMPARE(card.order_type, vocab::kDineIn);
        QCOMPARE(card.table_line.value_or(QString()), QStringLiteral("Table: 4"));
        // QCOMPARE leaves the test on failure, so the indexing below is reached only with exactly
        // three lines.
        QCOMPARE(card.lines.size(), size_t(3));
        QCOMPARE(card.lines[0].quantity, QStringLiteral("2 x"));
        QCOMPARE(card.lines[0].product_name, QStringLiteral("Margherita Pizza"));
        QCOMPARE(card.lines[0].note.value_or(QString()), QStringLiteral("Note: extra cheese"));
        QVERIFY(!card.lines[1].note); // empty text is no note
        QVERIFY(!card.lines[2].note);
        QCOMPARE(card.lines[2].product_name, QStringLiteral("Garlic Bread"));
    }

    // Many open orders at once, more than one read's worth of keys: every card gets its
    // own lines, in stored order, with their products and its table.
    void cards_of_many_orders_read_together()
    {
        // Everything expected is worked out from the loop index. Order i = 4 has id 1004, table 5
        // and 1 + 4 % 3 = 2 lines: product 5 once and product 6 twice.
        constexpr int kOrders = 620;
        {
            Session s = SessionLocal();
            for (int i = 0; i < kOrders; ++i) {
                // The ids are set by hand so that the checks can name them, and each order is a
                // minute later than the one before, so oldest first is also the order of i.
                s.execute(QStringLiteral("INSERT INTO orders (id, invoice_no, date_time, table_id, order_type, status) "
                                         "VALUES (?, ?, ?, ?, 'Dine In', 'Preparing')"),
                          {1000 + i, QStringLiteral("INV-%1").arg(i), minutes_after_base(i).to_db_text(), 1 + i % 10});
                for (int line = 0; line < 1 + i % 3; ++line)
                    s.execute(QStringLiteral("INSERT INTO order_items (order_id, product_id, quantity) VALUES (?, ?, ?)"),
                              {1000 + i, 1 + (i + line) % 20, 1 + line});
            }
            // The reading session below is another one and sees the rows only once they are
            // committed.
            s.commit();
        }
        Session session = SessionLocal();
        // Indexed directly by product id, with slot 0 unused. This holds only while the ids stay
        // within 1 to 20.
        std::vector<QString> product_names(21);
        for (const Product &p : session.query<Product>().all())
            product_names[p.id] = p.name.value_or(QString());
        const std::vector<Order> orders = KitchenService::open_orders(session);
        QCOMPARE(int(orders.size()), kOrders);
        // The cards come back in the order of the orders passed in, which is what lets cards[i] be
        // checked against orders[i].
        const std::vector<KitchenCard> cards = KitchenCard::build_all(session, orders);
        QCOMPARE(int(cards.size()), kOrders);
        for (int i = 0; i < kOrders; ++i) {
            const KitchenCard &card = cards[i];
            QCOMPARE(card.order_id, qint64(1000 + i));
            QCOMPARE(card.title, QStringLiteral("#INV-%1").arg(i));
            QCOMPARE(card.table_line.value_or(QString()), QStringLiteral("Table: %1").arg(1 + i % 10));
            QCOMPARE(int(card.lines.size()), 1 + i % 3);
            for (int line = 0; line < 1 + i % 3; ++line) {
                QCOMPARE(card.lines[line].quantity, QStringLiteral("%1 x").arg(1 + line));
                // The product number wraps at 20: order i = 19 has two lines, product 20 and then
                // product 1.
                QCOMPARE(card.lines[line].product_name, product_names[1 + (i + line) % 20]);
            }
            QCOMPARE(card, KitchenCard::build(session, orders[i])); // as built on its own
        }
    }

    void card_without_an_existing_table_has_no_table_line()
    {
        OrderSpec spec{QStringLiteral("INV-8"), minutes_after_base(0), vocab::kDineIn};
        // No table has this id. The second order below has no table set at all, and both cases
        // leave the table line out.
        spec.table_id = 999;
        Session session = SessionLocal();
        QVERIFY(!KitchenCard::build(session, store_order(spec)).table_line);
        QVERIFY(!KitchenCard::build(session, store_order({QStringLiteral("INV-9"), minutes_after_base(1)})).table_line);
    }

    void card_look_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("border");
        QTest::addColumn<QString>("badge_background");
        QTest::addColumn<QString>("badge_text");
        QTest::addColumn<QString>("action");
        QTest::newRow("take away, new") << vocab::kTakeAway << vocab::kNew << "#E0E0E0" << "#FEF9E7" << "#F1C40F" << "Start Preparing";
        QTest::newRow("delivery, preparing") << vocab::kDelivery << vocab::kPreparing << "#FF8C00" << "#F5EEF8" << "#9B59B6" << "Mark Ready";
        // Same status as the row above but another type: the border stays and the badge changes,
        // so the border follows the status and the badge the order type.
        QTest::newRow("dine in, preparing") << vocab::kDineIn << vocab::kPreparing << "#FF8C00" << "#E8F8F5" << "#1ABC9C" << "Mark Ready";
        // A type without colours of its own takes those of Dine In. Ready has no next step, hence
        // no button text.
        QTest::newRow("other type, ready") << QStringLiteral("Counter") << vocab::kReady << "#E0E0E0" << "#E8F8F5" << "#1ABC9C" << "";
    }
    void card_look()
    {
        QFETCH(QString, type);
        QFETCH(QString, status);
        // Type and status are enough for the look, so the other fields keep their defaults.
        KitchenCard card;
        card.order_type = type;
        card.status = status;
        // QTEST fetches the expected value from the named column itself, so these columns have no
        // QFETCH above.
        QTEST(card.border_color(), "border");
        QTEST(card.badge_colors().background, "badge_background");
        QTEST(card.badge_colors().text, "badge_text");
        QTEST(card.action_text().value_or(QString()), "action");
    }
};

// Starts without a GUI application, so no test in this class may create a widget.
QTEST_GUILESS_MAIN(TestKitchenService)
#include "test_kitchen_service.moc"
