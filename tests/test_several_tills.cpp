// Several tills on one store at the same moments: each till is a process of its own
// (tavolix-till-worker) working through the program's services, started together.
// Stock, invoice numbers, order statuses and customer keys must come out exact.

#include "database/db.h"
#include "services/invoice_serial.h"
#include "services/order_service.h"
#include "services/tax_invoice.h"
#include "support/order_fixtures.h"
#include "support/stock_fixtures.h"
#include "support/store_test.h"
#include "utils/clock.h"
#include "utils/local_time.h"
#include "utils/settings_manager.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

constexpr double kStartStock = 1000.0;

// The locator of the store this test's session factory opens, for the workers.
QString store_locator() { return engine().path(); }

struct Finished
{
    int exit_code = -1;
    QString errors;
};

// Starts one worker per job, waits until each has opened the store and says it is
// ready, then lets them all go at once and waits for every one to end.
std::vector<Finished> run_at_once(const QList<QStringList> &jobs)
{
    std::vector<std::unique_ptr<QProcess>> tills;
    for (const QStringList &job : jobs) {
        auto till = std::make_unique<QProcess>();
        till->start(QStringLiteral(TAVOLIX_TILL_WORKER), QStringList{store_locator()} + job);
        tills.push_back(std::move(till));
    }
    for (auto &till : tills) {
        QByteArray said;
        while (!said.contains("ready\n") && till->waitForReadyRead(60000))
            said += till->readAllStandardOutput();
    }
    for (auto &till : tills) {
        till->write("go\n");
        till->closeWriteChannel();
    }
    std::vector<Finished> out;
    for (auto &till : tills) {
        if (!till->waitForFinished(300000))
            till->kill();
        out.push_back({till->exitStatus() == QProcess::NormalExit ? till->exitCode() : -1,
                       QString::fromUtf8(till->readAllStandardError())});
    }
    return out;
}

QString failures_of(const std::vector<Finished> &finished)
{
    QStringList out;
    for (const Finished &f : finished)
        if (f.exit_code != 0)
            out << QStringLiteral("exit %1: %2").arg(f.exit_code).arg(f.errors.left(2000));
    return out.join(QLatin1Char('\n'));
}

std::optional<Order> sell_one(const Product &product)
{
    Cart cart;
    cart.insert(product.id, CartEntry{product, 1});
    return OrderService::create_order(1, vocab::kTakeAway, std::nullopt, std::nullopt, cart, 100.0, 0.0, 0.0, 100.0,
                                      Payments::of(100.0, 0.0, 0.0))
        .first;
}

qint64 count_rows(const QString &sql, const QVector<QVariant> &binds = {})
{
    Session s = SessionLocal();
    return s.select_rows(sql, binds).front().value(0).toLongLong();
}

} // namespace

class TestSeveralTills : public StoreTest
{
    Q_OBJECT

private Q_SLOTS:
    // Two tills selling the same tracked product, one unit a sale, 200 sales each, most
    // of them inside the same seconds.
    void two_tills_sell_the_same_product()
    {
        const qint64 product = store_stock_product(QStringLiteral("Masala Dosa"), true, kStartStock);
        const QStringList sell{QStringLiteral("sell"), QString::number(product), QStringLiteral("200")};

        const std::vector<Finished> finished = run_at_once({sell, sell});
        QVERIFY2(failures_of(finished).isEmpty(), qPrintable(failures_of(finished)));

        QCOMPARE(stored_product(product).current_stock.value_or(0.0), kStartStock - 400.0);
        Session s = SessionLocal();
        const std::vector<Order> orders = s.query<Order>().all();
        QCOMPARE(int(orders.size()), 400);
        QSet<QString> invoices;
        QSet<qint64> seconds;
        const QRegularExpression shape(QStringLiteral("^INV-\\d{10}$"));
        for (const Order &order : orders) {
            const QString invoice = order.invoice_no.value_or(QString());
            QVERIFY2(shape.match(invoice).hasMatch(), qPrintable(invoice));
            invoices.insert(invoice);
            seconds.insert(order.date_time->seconds());
        }
        QCOMPARE(invoices.size(), 400);
        QVERIFY2(seconds.size() < 200, "the tills sold many times inside one second");
        // Every sale whole: its line, its payment, its record of the stock taken.
        QCOMPARE(s.query<OrderItem>().count(), qint64(400));
        QCOMPARE(s.query<Payment>().count(), qint64(400));
        QCOMPARE(count_rows(QStringLiteral("SELECT COUNT(*) FROM sale_stock s JOIN order_items i ON i.id = s.order_item_id "
                                           "AND i.order_id = s.order_id WHERE s.quantity = ?"),
                            {1.0}),
                 qint64(400));
    }

    // With serial invoice numbers, two tills at once take every number of the store's
    // counter once: no gap, no duplicate.
    void two_tills_number_serially()
    {
        {
            Session s = SessionLocal();
            settings::upsert(s, tax_invoice::kNumberingKey, QStringLiteral("serial"));
            settings::upsert(s, tax_invoice::kInvoicePrefixKey, QStringLiteral("INV/"));
            s.commit();
        }
        const qint64 product = store_stock_product(QStringLiteral("Idli"), true, kStartStock);
        const QStringList sell{QStringLiteral("sell"), QString::number(product), QStringLiteral("100")};
        const std::vector<Finished> finished = run_at_once({sell, sell});
        QVERIFY2(failures_of(finished).isEmpty(), qPrintable(failures_of(finished)));

        const QString year = invoice_serial::financial_year(to_local_civil(Clock::now_utc()));
        QStringList expected, stored;
        for (int n = 1; n <= 200; ++n)
            expected << invoice_serial::compose(QStringLiteral("INV/"), year, n);
        Session s = SessionLocal();
        for (const Order &order : s.query<Order>().all())
            stored << order.invoice_no.value_or(QString());
        stored.sort();
        QCOMPARE(stored, expected);
        QCOMPARE(stored_product(product).current_stock.value_or(0.0), kStartStock - 200.0);
    }

    // Tills working on the same orders as a sale goes on: the stock ends exact, every
    // voided order stays "Cancelled" (a kitchen press never brings it back), and no void
    // puts stock back twice.
    void tills_work_on_the_same_orders_data()
    {
        QTest::addColumn<QStringList>("jobs"); // "sell", "void", "press"
        QTest::addColumn<int>("sold");        // sales the jobs add
        QTest::newRow("a sale beside voids") << QStringList{"sell", "void"} << 200;
        QTest::newRow("a kitchen press racing a void") << QStringList{"press", "void"} << 0;
        QTest::newRow("two voids racing a kitchen press") << QStringList{"void", "press", "void"} << 0;
    }
    void tills_work_on_the_same_orders()
    {
        QFETCH(QStringList, jobs);
        QFETCH(int, sold);
        constexpr int kOrders = 150;
        const qint64 id = store_stock_product(QStringLiteral("Paneer Tikka"), true, kStartStock);
        const Product product = stored_product(id);
        qint64 first = 0;
        qint64 last = 0;
        for (int i = 0; i < kOrders; ++i) {
            const std::optional<Order> order = sell_one(product);
            QVERIFY(order);
            first = first ? first : order->id;
            last = order->id;
        }
        QCOMPARE(stored_product(id).current_stock.value_or(0.0), kStartStock - kOrders);

        QList<QStringList> commands;
        for (const QString &job : jobs)
            commands << (job == QLatin1String("sell")
                             ? QStringList{job, QString::number(id), QString::number(sold)}
                             : QStringList{job, QString::number(first), QString::number(last)});
        const std::vector<Finished> finished = run_at_once(commands);
        QVERIFY2(failures_of(finished).isEmpty(), qPrintable(failures_of(finished)));

        QCOMPARE(stored_product(id).current_stock.value_or(0.0), kStartStock - sold);
        QCOMPARE(count_rows(QStringLiteral("SELECT COUNT(*) FROM orders WHERE id >= ? AND id <= ? AND status = ?"),
                            {first, last, vocab::kCancelled}),
                 qint64(kOrders));
        QCOMPARE(count_rows(QStringLiteral("SELECT COUNT(*) FROM orders")), qint64(kOrders + sold));
        QCOMPARE(count_rows(QStringLiteral("SELECT COUNT(DISTINCT invoice_no) FROM orders")), qint64(kOrders + sold));
    }

    // Two tills adding customers at once: every one stored, under keys of its own, all
    // above the key an order names.
    void two_tills_add_customers()
    {
        OrderSpec spec{QStringLiteral("INV-1"), minutes_after_base(0)};
        spec.customer_id = 40; // a customer long gone
        store_order(spec);

        const std::vector<Finished> finished = run_at_once({{QStringLiteral("customers"), QStringLiteral("Front"), QStringLiteral("100")},
                                                            {QStringLiteral("customers"), QStringLiteral("Window"), QStringLiteral("100")}});
        QVERIFY2(failures_of(finished).isEmpty(), qPrintable(failures_of(finished)));

        Session s = SessionLocal();
        const std::vector<Customer> customers = s.query<Customer>().order_by(QStringLiteral("id")).all();
        QCOMPARE(int(customers.size()), 200);
        QSet<QString> names;
        for (const Customer &c : customers) {
            QVERIFY2(c.id > 40, qPrintable(QString::number(c.id)));
            names.insert(c.name.value_or(QString()));
        }
        QCOMPARE(names.size(), 200);
        QVERIFY(names.contains(QStringLiteral("Front 99")) && names.contains(QStringLiteral("Window 0")));
        QCOMPARE(customers.front().id, qint64(41));
        QCOMPARE(customers.back().id, qint64(240)); // one after another, none skipped
    }
};

QTEST_GUILESS_MAIN(TestSeveralTills)
#include "test_several_tills.moc"
