// Several tills on one store at the same moments: each till is a process of its own
// (tavolix-till-worker) working through the program's services, started together.
// Stock, invoice numbers, order statuses and customer keys must come out exact.

#include "database/db.h"
#include "services/invoice_serial.h"
#include "services/order_service.h"
#include "services/shift_service.h"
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

#include <algorithm>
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
    QString output; // what it printed after "ready"
};

// One worker per job, started at once: the constructor waits until each has opened the
// store and says it is ready, go() lets them all work at the same moment, and finish()
// waits for every one to end.
class Tills
{
public:
    explicit Tills(const QList<QStringList> &jobs)
    {
        for (const QStringList &job : jobs) {
            auto till = std::make_unique<QProcess>();
            till->start(QStringLiteral(TAVOLIX_TILL_WORKER), QStringList{store_locator()} + job);
            tills_.push_back(std::move(till));
            said_.emplace_back();
        }
        for (size_t i = 0; i < tills_.size(); ++i)
            while (!said_[i].contains("ready\n") && tills_[i]->waitForReadyRead(60000))
                said_[i] += tills_[i]->readAllStandardOutput();
    }
    ~Tills()
    {
        for (auto &till : tills_)
            if (till->state() != QProcess::NotRunning) {
                till->kill();
                till->waitForFinished(10000);
            }
    }
    Tills(const Tills &) = delete;
    Tills &operator=(const Tills &) = delete;

    void go()
    {
        for (auto &till : tills_) {
            till->write("go\n");
            till->closeWriteChannel();
        }
    }
    std::vector<Finished> finish()
    {
        std::vector<Finished> out;
        for (size_t i = 0; i < tills_.size(); ++i) {
            QProcess &till = *tills_[i];
            if (!till.waitForFinished(300000))
                till.kill();
            const QByteArray printed = said_[i] + till.readAllStandardOutput();
            out.push_back({till.exitStatus() == QProcess::NormalExit ? till.exitCode() : -1,
                           QString::fromUtf8(till.readAllStandardError()),
                           QString::fromUtf8(printed.mid(printed.indexOf("ready\n") + 6)).trimmed()});
        }
        return out;
    }

private:
    std::vector<std::unique_ptr<QProcess>> tills_;
    std::vector<QByteArray> said_;
};

std::vector<Finished> run_at_once(const QList<QStringList> &jobs)
{
    Tills tills(jobs);
    tills.go();
    return tills.finish();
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

    // Shifts closed (and the next ones opened) from this process while three tills sell:
    // every sale belongs to exactly one shift, and each closed shift's stored figures are
    // the sums of the rows stored inside its period.
    void shifts_close_during_sales()
    {
        constexpr int kSales = 600;
        constexpr int kCloses = 5;
        constexpr qint64 kSalesBetweenCloses = 20;
        const qint64 product = store_stock_product(QStringLiteral("Vada Pav"), true, kStartStock);
        qint64 shift_id = 0;
        {
            Session s = SessionLocal();
            shift_id = ShiftService::open(s, 500.0).id;
        }
        const QStringList sell{QStringLiteral("sell"), QString::number(product), QString::number(kSales)};
        Tills tills({sell, sell, sell});
        tills.go();
        for (int n = 0; n < kCloses; ++n) {
            const qint64 seen = count_rows(QStringLiteral("SELECT COUNT(*) FROM orders"));
            QVERIFY2(QTest::qWaitFor([seen] { return count_rows(QStringLiteral("SELECT COUNT(*) FROM orders")) >= seen + kSalesBetweenCloses; },
                                     60000),
                     "the tills stopped selling before the closes were done");
            try {
                Session s = SessionLocal();
                ShiftService::close(s, shift_id, 0.0);
                shift_id = ShiftService::open(s, 0.0).id;
            } catch (const DatabaseError &e) {
                QFAIL(qPrintable(QStringLiteral("close %1: %2").arg(n).arg(e.message())));
            }
        }
        const std::vector<Finished> finished = tills.finish();
        QVERIFY2(failures_of(finished).isEmpty(), qPrintable(failures_of(finished)));

        Session s = SessionLocal();
        std::vector<Shift> closed = ShiftService::closed(s);
        QCOMPARE(int(closed.size()), kCloses);
        std::reverse(closed.begin(), closed.end()); // oldest first
        const std::vector<Order> orders = s.query<Order>().all();
        QCOMPARE(int(orders.size()), 3 * kSales);
        // No two periods share an order; an order in none was sold after the last close
        // or between a close and the next opening, while no shift was open.
        qint64 after_last = 0;
        qint64 between = 0;
        for (const Order &order : orders) {
            const Timestamp at = order.date_time.value();
            QVERIFY(!(at < closed.front().opened_at));
            int homes = 0;
            for (const Shift &shift : closed)
                homes += !(at < shift.opened_at) && at < *shift.closed_at ? 1 : 0;
            QVERIFY2(homes <= 1, qPrintable(order.invoice_no.value_or(QString())));
            if (homes == 0)
                ++(at < *closed.back().closed_at ? between : after_last);
        }
        QVERIFY2(after_last > 0, "the tills still sold after the last close");

        qint64 in_shifts = 0;
        for (const Shift &shift : closed) {
            const QVector<QVariant> period{shift.opened_at.to_db_text(), shift.closed_at->to_db_text()};
            const auto sums = s.select_rows(
                QStringLiteral("SELECT COUNT(*), COALESCE(SUM(grand_total), 0) FROM orders "
                               "WHERE date_time >= ? AND date_time < ? AND status <> ?"),
                period + QVector<QVariant>{vocab::kCancelled});
            const double cash = s.select_rows(QStringLiteral("SELECT COALESCE(SUM(p.amount), 0) FROM payments p "
                                                             "JOIN orders o ON o.id = p.order_id "
                                                             "WHERE o.date_time >= ? AND o.date_time < ? AND p.method = ?"),
                                              period + QVector<QVariant>{vocab::kCash})
                                    .front()
                                    .value(0)
                                    .toDouble();
            const auto stored = s.select_rows(QStringLiteral("SELECT orders_count, net_total, expected_cash FROM shifts WHERE id = ?"),
                                              {QVariant(qlonglong(shift.id))});
            const qint64 count = sums.front().value(0).toLongLong();
            QVERIFY(count > 0);
            in_shifts += count;
            QCOMPARE(shift.figures->orders, count);
            QCOMPARE(stored.front().value(0).toLongLong(), count);
            QCOMPARE(shift.figures->net, sums.front().value(1).toDouble());
            QCOMPARE(stored.front().value(1).toDouble(), sums.front().value(1).toDouble());
            QCOMPARE(shift.figures->cash, cash);
            QCOMPARE(stored.front().value(2).toDouble(), shift.opening_float + cash); // cash sales, no change given
        }
        QCOMPARE(in_shifts + between + after_last, qint64(3 * kSales));
    }

    // Two tills pressing "Close Shift" on the same shift at the same moment: one closes it
    // with its count, the other is told it was closed already.
    void two_tills_close_the_same_shift()
    {
        const qint64 product = store_stock_product(QStringLiteral("Chai"), true, kStartStock);
        qint64 shift_id = 0;
        {
            Session s = SessionLocal();
            shift_id = ShiftService::open(s, 100.0).id;
        }
        QVERIFY(sell_one(stored_product(product)));
        const QString id = QString::number(shift_id);
        const std::vector<Finished> finished = run_at_once(
            {{QStringLiteral("close"), id, QStringLiteral("150")}, {QStringLiteral("close"), id, QStringLiteral("250")}});
        QVERIFY2(failures_of(finished).isEmpty(), qPrintable(failures_of(finished)));
        QStringList said{finished[0].output, finished[1].output};
        const double winner_count = said[0] == QLatin1String("closed") ? 150.0 : 250.0;
        said.sort();
        QCOMPARE(said, (QStringList{"closed", "closed already"}));

        Session s = SessionLocal();
        QVERIFY(!ShiftService::current(s));
        const std::vector<Shift> closed = ShiftService::closed(s);
        QCOMPARE(int(closed.size()), 1);
        QCOMPARE(closed.front().counted_cash, winner_count);
        QCOMPARE(closed.front().figures->orders, qint64(1));
        QCOMPARE(closed.front().expected_cash(), 200.0);
    }
};

QTEST_GUILESS_MAIN(TestSeveralTills)
#include "test_several_tills.moc"
