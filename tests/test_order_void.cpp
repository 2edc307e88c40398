// Voiding a stored sale: status, tracked stock, payments, the kitchen, and a second void.

#include "database/db.h"
#include "services/kitchen_service.h"
#include "services/order_service.h"
#include "services/order_void_service.h"
#include "services/sales_report.h"
#include "support/test_env.h"
#include "utils/clock.h"

#include <QDate>
#include <QtTest>

namespace {

// Filled by position in the tests, as in {name, tracked, stock}, so the order of the fields
// matters.
struct NewProduct
{
    QString name;
    bool tracked = false;
    double stock = 0.0;
};

qint64 add_product(const NewProduct &spec)
{
    Session s = SessionLocal();
    Product p;
    p.name = spec.name;
    p.selling_price = 50.0;
    p.track_inventory = spec.tracked;
    p.current_stock = spec.stock;
    p.image_path = QString();
    // The stored row's id is read through this reference after the commit, while the session is
    // still open.
    Product &stored = s.add(p);
    s.commit();
    return stored.id;
}

// Reads the row afresh on every call, so a test sees what was committed and not an older copy. The
// result is empty once the product has been deleted.
std::optional<Product> product(qint64 id)
{
    Session s = SessionLocal();
    return s.get<Product>(id);
}

// A missing product throws from value(). A product with no stock figure gives -999.0, which no
// test expects, so the comparison fails visibly.
double stock_of(qint64 id) { return product(id).value().current_stock.value_or(-999.0); }

void delete_product(qint64 id)
{
    Session s = SessionLocal();
    s.remove(product(id).value());
    s.commit();
}

Order order(qint64 id)
{
    Session s = SessionLocal();
    return s.get<Order>(id).value();
}

void set_tracked(qint64 id, bool tracked)
{
    Session s = SessionLocal();
    Product p = product(id).value();
    p.track_inventory = tracked;
    // Only the tracking column is named for the update, since the stock must stay as the sale left
    // it for the later checks to mean anything.
    s.update(p, {QStringLiteral("track_inventory")});
    s.commit();
}

// The order as a program before the record of the stock taken left it: lines and stock
// decrease, nothing recorded.
void forget_stock_record(qint64 order_id)
{
    Session s = SessionLocal();
    s.execute(QStringLiteral("DELETE FROM sale_stock WHERE order_id = ?"), {order_id});
    s.commit();
}

// Counts stored rows, not amounts: the 55.0, 50.0 and 0.0 split of a sale gives 2, as the zero
// share has no row.
int payment_rows(qint64 order_id)
{
    Session s = SessionLocal();
    return int(s.query<Payment>().where(QStringLiteral("order_id"), order_id).count());
}

// A till whose clock moves on one second per sale, so that invoice numbers differ.
class Till
{
public:
    // Seeding runs in the constructor body, when the clock override and the data directory both
    // exist already.
    Till() { dir_.seed(); }

    Order sell(std::vector<std::pair<qint64, int>> lines, const QString &order_type = vocab::kTakeAway)
    {
        Cart cart;
        for (const auto &[id, qty] : lines)
            cart.insert(id, CartEntry{product(id).value(), qty});
        // The amounts are fixed and do not follow from the lines: every sale is 100.0 + 5.0 =
        // 105.0, paid as 55.0 + 50.0. Tests can therefore expect 105.0 whatever the cart holds.
        const auto [stored, error] = OrderService::create_order(1, order_type, std::nullopt, std::nullopt, cart, 100.0, 5.0,
                                                                0.0, 105.0, Payments::of(55.0, 50.0, 0.0));
        // QVERIFY returns without a value, so it cannot be used in a function that returns an
        // Order. A sale that fails here ends the whole run with the service's message.
        if (!stored)
            qFatal("sale not stored: %s", qPrintable(error));
        return *stored;
    }

private:
    // The first second handed out. The report period in the first test has to cover the day it
    // falls on, so the two must be changed together.
    qint64 second_ = 1767225600;
    // Each reading returns the present second in microseconds and then moves on by one. The lambda
    // holds this, so second_ is declared first and a Till must stay where it was built.
    ScopedClockOverride clock_{[this] { return Timestamp{(second_++) * 1000000}; }};
    TestDataDir dir_;
};

} // namespace

// Qt Test runs each private slot, once per row where a slot of the same name ending in _data
// exists. The tests that touch the database build their own Till, so no stock, order or clock
// reading carries over between rows.
class TestOrderVoid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void void_puts_tracked_stock_back_data()
    {
        QTest::addColumn<QString>("order_type");
        QTest::addColumn<QString>("status"); // the status when it is voided
        // Take away orders are stored as new and dine in orders as preparing, so these two rows
        // need no kitchen step. Only the ready row is moved on by the test.
        QTest::newRow("take away, new") << vocab::kTakeAway << vocab::kNew;
        QTest::newRow("dine in, preparing") << vocab::kDineIn << vocab::kPreparing;
        QTest::newRow("delivery, ready") << vocab::kDelivery << vocab::kReady;
    }
    void void_puts_tracked_stock_back()
    {
        QFETCH(QString, order_type);
        QFETCH(QString, status);
        Till till;
        const qint64 paneer = add_product({QStringLiteral("Paneer Tikka"), true, 10.0});
        const qint64 lassi = add_product({QStringLiteral("Lassi"), true, 1.0}); // sold below zero
        const qint64 naan = add_product({QStringLiteral("Naan"), false, 4.0});
        const Order sale = till.sell({{paneer, 3}, {lassi, 2}, {naan, 5}}, order_type);
        const Order other = till.sell({{paneer, 1}});
        // 10 - 3 - 1 = 6 after both sales, and 1 - 2 = -1, as a sale may take stock below zero.
        QCOMPARE(stock_of(paneer), 6.0);
        QCOMPARE(stock_of(lassi), -1.0);
        if (status == vocab::kReady) {
            // The second argument is the status the caller believes the order has, and the call
            // moves it one step on: new to preparing, then preparing to ready.
            QVERIFY(KitchenService::advance_order_status(sale.id, vocab::kNew));
            QVERIFY(KitchenService::advance_order_status(sale.id, vocab::kPreparing));
        }
        QCOMPARE(*order(sale.id).status, status);

        QCOMPARE(OrderVoidService::cancel_order(sale.id), OrderVoidService::Result::Cancelled);

        const Order voided = order(sale.id);
        QCOMPARE(*voided.status, vocab::kCancelled);
        QCOMPARE(*voided.payment_status, vocab::kPaid); // the money goes back at the counter
        QCOMPARE(payment_rows(sale.id), 2);
        QCOMPARE(*voided.grand_total, 105.0);
        // 6 + 3 = 9, not the opening 10.
        QCOMPARE(stock_of(paneer), 9.0); // the other sale's unit stays sold
        QCOMPARE(stock_of(lassi), 1.0);
        QCOMPARE(stock_of(naan), 4.0);   // untracked: never touched
        QCOMPARE(*order(other.id).status, vocab::kNew);

        // The kitchen's next load leaves it out, and a card built before cannot revive it.
        Session s = SessionLocal();
        QVector<qint64> open;
        for (const Order &o : KitchenService::open_orders(s))
            open << o.id;
        QCOMPARE(open, QVector<qint64>{other.id});
        // Both statuses an old card could still show are tried, and each must be refused because
        // the stored order no longer has it.
        QVERIFY(!KitchenService::advance_order_status(sale.id, vocab::kNew));
        QVERIFY(!KitchenService::advance_order_status(sale.id, vocab::kPreparing));
        QCOMPARE(*order(sale.id).status, vocab::kCancelled);

        // The report still lists and counts it, but takes nothing of it into the revenue.
        const SalesReportData report =
            SalesReport::read(s, SalesReport::period(QDate(2026, 1, 1), QDate(2026, 1, 1)));
        // The period is a single day and both sales fall in it, so the voided one must still be a
        // row.
        QCOMPARE(int(report.rows.size()), 2);
        QStringList statuses;
        for (const ReportRow &row : report.rows)
            statuses << row.invoice_no + QLatin1Char('=') + row.status;
        QVERIFY2(statuses.contains(*sale.invoice_no + QStringLiteral("=Cancelled")), qPrintable(statuses.join(' ')));
        QCOMPARE(report.revenue, 105.0); // the other sale alone
    }

    // A void gives back what the sale took, whatever the product's tracking says now.
    void void_puts_back_what_the_sale_took_data()
    {
        QTest::addColumn<bool>("tracked_at_sale");
        QTest::addColumn<bool>("tracked_at_void");
        QTest::addColumn<double>("after_sale");
        QTest::addColumn<double>("after_void");
        QTest::newRow("tracked then and now") << true << true << 7.0 << 10.0;
        // Here the sale took nothing, so nothing returns. Going by the present flag would add 3
        // and give 13.
        QTest::newRow("tracked since the sale") << false << true << 10.0 << 10.0;
        // The opposite case: the sale took 3, so 7 + 3 = 10 although tracking is now off. Going by
        // the present flag would leave 7.
        QTest::newRow("no longer tracked") << true << false << 7.0 << 10.0;
        QTest::newRow("never tracked") << false << false << 10.0 << 10.0;
    }
    void void_puts_back_what_the_sale_took()
    {
        QFETCH(bool, tracked_at_sale);
        QFETCH(bool, tracked_at_void);
        QFETCH(double, after_sale);
        QFETCH(double, after_void);
        Till till;
        const qint64 paneer = add_product({QStringLiteral("Paneer Tikka"), tracked_at_sale, 10.0});
        const Order sale = till.sell({{paneer, 3}});
        QCOMPARE(stock_of(paneer), after_sale);
        set_tracked(paneer, tracked_at_void);

        QCOMPARE(OrderVoidService::cancel_order(sale.id), OrderVoidService::Result::Cancelled);
        QCOMPARE(stock_of(paneer), after_void);
        // A repeated void must report itself and add nothing; a second return of the 3 units would
        // show as 13 in the tracked rows.
        QCOMPARE(OrderVoidService::cancel_order(sale.id), OrderVoidService::Result::AlreadyCancelled);
        QCOMPARE(stock_of(paneer), after_void);
    }

    // An order stored before the stock taken was recorded keeps the rule it was sold
    // under: its lines' quantities go back to the products tracked now, once.
    void void_of_an_order_stored_before_the_record_data()
    {
        QTest::addColumn<bool>("tracked_at_void");
        QTest::addColumn<double>("after_void");
        // With no record left, the line's quantity is used: 7 + 3 = 10. In the next row the
        // product is untracked at the void, so it stays at 7.
        QTest::newRow("tracked now") << true << 10.0;
        QTest::newRow("not tracked now") << false << 7.0;
    }
    void void_of_an_order_stored_before_the_record()
    {
        QFETCH(bool, tracked_at_void);
        QFETCH(double, after_void);
        Till till;
        const qint64 paneer = add_product({QStringLiteral("Paneer Tikka"), true, 10.0});
        const qint64 naan = add_product({QStringLiteral("Naan"), false, 4.0});
        const Order old = till.sell({{paneer, 3}, {naan, 5}});
        // Must come after the sale, which writes the record, and before the void, which would
        // otherwise use it.
        forget_stock_record(old.id);
        QCOMPARE(stock_of(paneer), 7.0);
        set_tracked(paneer, tracked_at_void);

        QCOMPARE(OrderVoidService::cancel_order(old.id), OrderVoidService::Result::Cancelled);
        QCOMPARE(stock_of(paneer), after_void);
        QCOMPARE(stock_of(naan), 4.0);
        QCOMPARE(OrderVoidService::cancel_order(old.id), OrderVoidService::Result::AlreadyCancelled);
        QCOMPARE(stock_of(paneer), after_void);
    }

    void second_void_changes_nothing()
    {
        Till till;
        const qint64 paneer = add_product({QStringLiteral("Paneer Tikka"), true, 10.0});
        const Order sale = till.sell({{paneer, 3}});
        QCOMPARE(OrderVoidService::cancel_order(sale.id), OrderVoidService::Result::Cancelled);
        QCOMPARE(OrderVoidService::cancel_order(sale.id), OrderVoidService::Result::AlreadyCancelled);
        QCOMPARE(stock_of(paneer), 10.0);
        // can_cancel judges the Order it is given, so the order is read again; the copy in sale
        // dates from before the void.
        QVERIFY(!OrderVoidService::can_cancel(order(sale.id)));
        // Only one sale exists in this database, so an id 100 higher matches no order.
        QCOMPARE(OrderVoidService::cancel_order(sale.id + 100), OrderVoidService::Result::NotFound);
    }

    void void_of_an_order_whose_product_was_deleted()
    {
        Till till;
        const qint64 gone = add_product({QStringLiteral("Seasonal Soup"), true, 5.0});
        const qint64 kept = add_product({QStringLiteral("Paneer Tikka"), true, 10.0});
        const Order sale = till.sell({{gone, 2}, {kept, 4}});
        // The void then meets a line whose product is gone. It must skip that one and still return
        // the other: 10 - 4 = 6, then 6 + 4 = 10.
        delete_product(gone);

        QCOMPARE(OrderVoidService::cancel_order(sale.id), OrderVoidService::Result::Cancelled);
        QCOMPARE(*order(sale.id).status, vocab::kCancelled);
        QCOMPARE(stock_of(kept), 10.0);
        // Giving stock back must not bring the deleted product into being again.
        QVERIFY(!product(gone));
    }

    // The status and the stock change in one commit: a failure between them keeps both.
    void failed_void_changes_nothing_data()
    {
        QTest::addColumn<bool>("old_order");
        QTest::addColumn<QString>("lost_table"); // renamed away before the void
        QTest::newRow("record of the stock taken") << false << QStringLiteral("sale_stock");
        // Removing the record first makes the void fall back on the order's lines, so losing
        // order_items is what breaks it here.
        QTest::newRow("lines of an order stored before the record") << true << QStringLiteral("order_items");
    }
    void failed_void_changes_nothing()
    {
        QFETCH(bool, old_order);
        QFETCH(QString, lost_table);
        Till till;
        const qint64 paneer = add_product({QStringLiteral("Paneer Tikka"), true, 10.0});
        const Order sale = till.sell({{paneer, 3}});
        if (old_order)
            forget_stock_record(sale.id);
        {
            // The inner braces end this session before cancel_order is called.
            Session s = SessionLocal();
            s.execute_now(QStringLiteral("ALTER TABLE %1 RENAME TO elsewhere").arg(lost_table));
        }
        QVERIFY_THROWS_EXCEPTION(DatabaseError, OrderVoidService::cancel_order(sale.id));
        // Neither half may remain: the order is still new and the 3 units are still out, 10 - 3 =
        // 7.
        QCOMPARE(*order(sale.id).status, vocab::kNew);
        QCOMPARE(stock_of(paneer), 7.0);
    }

    // Needs no Till, as the text is built from the invoice number alone.
    void confirmation_text()
    {
        QCOMPARE(OrderVoidService::confirmation_text(QStringLiteral("INV-1767225600")),
                 QStringLiteral("Cancel order INV-1767225600? Its tracked stock is put back."));
    }
};

// Runs the tests without a GUI application. The moc include below is needed because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOrderVoid)
#include "test_order_void.moc"
