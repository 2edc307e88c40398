// The inventory rules without widgets: low stock, the listed products and their search,
// and the pending edits with how they are written.
#include "database/db.h"
#include "services/inventory_service.h"
#include "support/stock_fixtures.h"
#include "support/store_test.h"

#include <QtTest>


namespace {

// The names keep the order in which inventory_products returns them, so a comparison with the
// result checks the sorting as well as the matching.
QStringList names_for(const QString &search)
{
    Session s = SessionLocal();
    QStringList out;
    for (const Product &p : inventory_products(s, search))
        out << p.name.value_or(QString());
    return out;
}

} // namespace

class TestInventoryService : public StoreTest
{
    Q_OBJECT

private Q_SLOTS:
    // The rows pin one rule: a tracked product is low when its stock is at or below its minimum. 5
    // against 5 is low, 5.01 against 5 is not.
    void low_stock_data()
    {
        QTest::addColumn<bool>("tracked");
        QTest::addColumn<QVariant>("stock"); // invalid: not stored (null)
        QTest::addColumn<QVariant>("minimum");
        QTest::addColumn<bool>("low");
        QTest::newRow("above the minimum") << true << QVariant(6.0) << QVariant(5.0) << false;
        QTest::newRow("at the minimum") << true << QVariant(5.0) << QVariant(5.0) << true;
        QTest::newRow("zero and zero") << true << QVariant(0.0) << QVariant(0.0) << true;
        QTest::newRow("below zero") << true << QVariant(-3.0) << QVariant(0.0) << true;
        QTest::newRow("a hair above") << true << QVariant(5.01) << QVariant(5.0) << false;
        QTest::newRow("no stock stored counts as 0") << true << QVariant() << QVariant(0.0) << true;
        // Same numbers as "zero and zero", which is low; the tracking flag alone turns the answer
        // round.
        QTest::newRow("untracked at zero") << false << QVariant(0.0) << QVariant(0.0) << false;
        QTest::newRow("untracked below") << false << QVariant(1.0) << QVariant(10.0) << false;
    }
    void low_stock()
    {
        QFETCH(bool, tracked);
        QFETCH(QVariant, stock);
        QFETCH(QVariant, minimum);
        QFETCH(bool, low);
        Product p;
        p.track_inventory = tracked;
        p.current_stock = stock.isValid() ? std::optional<double>(stock.toDouble()) : std::nullopt;
        p.minimum_stock = minimum.isValid() ? std::optional<double>(minimum.toDouble()) : std::nullopt;
        QCOMPARE(is_low_stock(p), low);
    }

    // Active and inactive alike, in the byte order of the names, the text a bound pattern.
    void listed_products_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("names");
        // In byte order capitals come before small letters, so "garlic bread" follows "Zucchini
        // Fries" although g precedes z in the alphabet.
        const QStringList all{"Cold Coffee", "PIZZA BIANCA", "Veg Pizza", "Zucchini Fries", "garlic bread", "pizza_slice"};
        QTest::newRow("empty lists all") << QString() << all;
        QTest::newRow("zz matches either case") << "zz" << QStringList{"PIZZA BIANCA", "Veg Pizza", "pizza_slice"};
        QTest::newRow("anywhere in the name") << "ee" << QStringList{"Cold Coffee"};
        // A c with an e somewhere after it: "garlic bread" matches across the space, while "PIZZA
        // BIANCA" has a c but no e.
        QTest::newRow("percent is a wildcard") << "c%e" << QStringList{"Cold Coffee", "Zucchini Fries", "garlic bread", "pizza_slice"};
        QTest::newRow("underscore is a wildcard") << "a_s" << QStringList{"pizza_slice"};
        // Spliced into the SQL, this text would make the condition true for all products; as a
        // bound value it is a name that nothing contains.
        QTest::newRow("quotes are only text") << "' or '1'='1" << QStringList{};
        QTest::newRow("no match") << "sushi" << QStringList{};
    }
    void listed_products()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, names);
        // Stored in neither alphabetical nor byte order, so the expected order has to come from
        // the query.
        store_stock_product(QStringLiteral("Veg Pizza"), false, 0);
        store_stock_product(QStringLiteral("garlic bread"), false, 0, 0, /*active*/ false);
        store_stock_product(QStringLiteral("PIZZA BIANCA"), false, 0);
        store_stock_product(QStringLiteral("Zucchini Fries"), false, 0);
        store_stock_product(QStringLiteral("Cold Coffee"), true, 4, 2);
        store_stock_product(QStringLiteral("pizza_slice"), false, 0);
        QCOMPARE(names_for(search), names);
    }

    void pending_edits_keep_first_touch_order_and_latest_values()
    {
        PendingStockEdits edits;
        QVERIFY(edits.empty());
        // After the id come tracking, current stock and minimum; std::nullopt leaves a field
        // untouched by that call.
        edits.record(7, std::nullopt, std::nullopt, 2.0);
        edits.record(3, false);
        edits.record(7, std::nullopt, 10.0);
        // Replaces the 2.0 of the first call for this product and keeps the 10.0 recorded in
        // between, since edits merge field by field.
        edits.record(7, std::nullopt, std::nullopt, 0.0); // 0 is an edit like any other
        edits.record(3, true);
        QCOMPARE(edits.size(), std::size_t(2));
        QCOMPARE(edits.entries()[0].product_id, qint64(7));
        QCOMPARE(edits.entries()[1].product_id, qint64(3));
        const StockEdit *seven = edits.find(7);
        QVERIFY(seven);
        // No call touched tracking for product 7, so it stays unset and columns() leaves it out.
        QVERIFY(!seven->track_inventory);
        QCOMPARE(seven->current_stock, std::optional<double>(10.0));
        QCOMPARE(seven->minimum_stock, std::optional<double>(0.0));
        QCOMPARE(seven->columns(), (QStringList{"current_stock", "minimum_stock"}));
        QCOMPARE(edits.find(3)->track_inventory, std::optional<bool>(true));
        QCOMPARE(edits.find(3)->columns(), QStringList{"track_inventory"});
        QVERIFY(!edits.find(4));
        edits.clear();
        QVERIFY(edits.empty());
        QVERIFY(!edits.find(7));
    }

    // Only the touched columns are written: a sale stored after the page was loaded keeps
    // its stock when only the minimum was edited; a product deleted meanwhile is skipped.
    void apply_writes_only_touched_fields_of_existing_products()
    {
        const qint64 soup = store_stock_product(QStringLiteral("Soup"), true, 20, 5);
        const qint64 tea = store_stock_product(QStringLiteral("Tea"), false, 8, 1);
        const qint64 gone = store_stock_product(QStringLiteral("Gone"), true, 3, 1);
        PendingStockEdits edits;
        edits.record(soup, std::nullopt, std::nullopt, 6.0);
        edits.record(gone, std::nullopt, 99.0);
        edits.record(tea, true, 12.0);
        {
            // Plays the other terminal: the sale takes soup from 20 to 17 and one product is
            // deleted, both committed after the edits were recorded and before they are applied.
            Session s = SessionLocal();
            Product sold = s.get<Product>(QVariant(static_cast<qlonglong>(soup))).value();
            sold.current_stock = 17.0;
            s.update(sold, {QStringLiteral("current_stock")});
            s.remove(s.get<Product>(QVariant(static_cast<qlonglong>(gone))).value());
            s.commit();
        }
        Session s = SessionLocal();
        // Three edits are pending, but the one for the deleted product is not counted.
        QCOMPARE(edits.apply(s), 2);
        s.commit();
        s.close();
        // Writing back the whole product as first stored would have returned the stock to 20.
        QCOMPARE(stored_product(soup).current_stock, std::optional<double>(17.0));
        QCOMPARE(stored_product(soup).minimum_stock, std::optional<double>(6.0));
        QCOMPARE(stored_product(tea).track_inventory, std::optional<bool>(true));
        QCOMPARE(stored_product(tea).current_stock, std::optional<double>(12.0));
        QCOMPARE(stored_product(tea).minimum_stock, std::optional<double>(1.0));
        Session check = SessionLocal();
        // The skipped edit must not bring the deleted product back as a new row.
        QCOMPARE(check.query<Product>().count(), qint64(2));
    }
};

// The guiless main creates a QCoreApplication, which is enough because nothing here builds a
// widget.
QTEST_GUILESS_MAIN(TestInventoryService)
#include "test_inventory_service.moc"
