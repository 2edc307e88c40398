// The trade generator, run as its users run it: on the command line, into a data
// directory of its own.

#include "database/db.h"
#include "services/kitchen_service.h"
#include "support/test_env.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// A run that did not finish keeps the defaults below, so the callers tell it from a finished one
// by its exit code alone.
struct Run
{
    // No test here expects -1, so a program that hangs or cannot be started fails the first
    // comparison of the exit code.
    int exit_code = -1;
    QString output;
};

Run make_trade(const QStringList &arguments)
{
    QProcess process;
    // Merged, so a message is found in the output whichever stream the program wrote it to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(TAVOLIX_MAKE_TRADE), arguments);
    // 120000 milliseconds are two minutes. waitForFinished() also returns false when the program
    // did not start, and the QProcess going out of scope kills one that is still running.
    if (!process.waitForFinished(120000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

QString db_of(const QString &data_dir) { return QDir(data_dir).filePath(QStringLiteral("database/pos.db")); }

// Every stored row of the trade tables, as text.
QStringList dump(const QString &data_dir)
{
    // The engine is shared by the whole process: after a dump it stays on the directory dumped
    // last, and a caller that queries afterwards must set it up again.
    engine().setup(db_of(data_dir));
    Session s = SessionLocal();
    QStringList out;
    for (const char *table : {"products", "customers", "orders", "order_items", "payments"})
        for (const auto &row : s.select_rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(table)))) {
            QStringList cells{QLatin1String(table)};
            // A null variant turns into an empty string, so without the word NULL a null cell and
            // an empty text would compare equal.
            for (const QVariant &v : row)
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out << cells.join(QLatin1Char('|'));
        }
    return out;
}

} // namespace

class TestMakeTrade : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fills_a_store_the_same_way_every_time()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        const QStringList shape{"--orders", "300", "--products", "40", "--open", "7"};
        const Run run = make_trade(shape + QStringList{first.path()});
        QCOMPARE(run.exit_code, 0);
        QVERIFY2(run.output.contains("300 orders, 40 products, 7 open"), qPrintable(run.output));
        QCOMPARE(make_trade(shape + QStringList{second.path()}).exit_code, 0);
        const QStringList rows = dump(first.path());
        QCOMPARE(rows, dump(second.path()));

        // The second dump left the engine on the other store.
        engine().setup(db_of(first.path()));
        Session s = SessionLocal();
        QCOMPARE(s.query<Product>().where("is_active", true).count(), qint64(40));
        const std::vector<Order> orders = s.query<Order>().order_by("id").all();
        QCOMPARE(int(orders.size()), 300);

        // The newest seven are the kitchen's, oldest first; every other order is done.
        const std::vector<Order> open = KitchenService::open_orders(s);
        QCOMPARE(int(open.size()), 7);
        // Ids run from 1 in time order, so 300 - 7 + 1 = 294 is the oldest open order.
        QCOMPARE(open.front().id, qint64(294));
        QCOMPARE(open.back().id, qint64(300));
        QCOMPARE(s.query<Order>().where("status", vocab::kReady).count(), qint64(293));

        // A null string sorts before the text of a date, so the first order passes.
        QString previous;
        for (const Order &o : orders) {
            QVERIFY(o.date_time && o.date_time->civil().year == 2026);
            QVERIFY(o.date_time->to_db_text() > previous); // stored in time order
            previous = o.date_time->to_db_text();
            QCOMPARE(*o.invoice_no, QStringLiteral("INV-%1").arg(o.date_time->seconds()));
            QCOMPARE(*o.payment_status, vocab::kPaid);
            // Holds both ways: a dine-in order has a table and the other orders have none.
            QCOMPARE(o.table_id.has_value(), *o.order_type == vocab::kDineIn);
            if (o.status != vocab::kReady)
                QCOMPARE(*o.status, *o.order_type == vocab::kDineIn ? vocab::kPreparing : vocab::kNew);

            double lines = 0.0;
            for (const OrderItem &item : relations::items(s, o)) {
                const std::optional<Product> product = relations::product(s, item);
                QVERIFY(product.has_value());
                QCOMPARE(*item.unit_price, *product->selling_price);
                QCOMPARE(*item.total_price, *item.quantity * *item.unit_price);
                lines += *item.total_price;
            }
            QVERIFY(lines > 0.0);
            // QCOMPARE allows doubles a small relative difference, so rounding in the running sum
            // does not fail the test.
            QCOMPARE(*o.subtotal, lines);
            QCOMPARE(*o.grand_total, *o.subtotal - *o.discount_amount + *o.tax_amount);
            double paid = 0.0;
            for (const Payment &p : relations::payments(s, o)) {
                QVERIFY(*p.amount > 0.0);
                paid += *p.amount;
            }
            // An order may be paid in several parts; together they come to the total rounded up to
            // a whole unit, so 377.30 is paid as 378.
            QCOMPARE(paid, std::ceil(*o.grand_total));
        }
    }

    void refuses_a_store_with_orders()
    {
        QTemporaryDir dir;
        QCOMPARE(make_trade({"--orders", "20", "--products", "20", "--open", "2", dir.path()}).exit_code, 0);
        const QStringList before = dump(dir.path());
        // The arguments are good, so exit code 1 comes from the orders found in the store; bad
        // arguments give 2.
        const Run again = make_trade({"--orders", "20", "--open", "2", dir.path()});
        QCOMPARE(again.exit_code, 1);
        QVERIFY2(again.output.contains("already holds orders"), qPrintable(again.output));
        QCOMPARE(dump(dir.path()), before);
    }

    void bad_arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no directory") << QStringList{"--orders", "10"};
        QTest::newRow("not a number") << QStringList{"--orders", "many", "DIR"};
        QTest::newRow("negative") << QStringList{"--open", "-1", "DIR"};
        QTest::newRow("more open than orders") << QStringList{"--orders", "5", "--open", "6", "DIR"};
        QTest::newRow("unknown option") << QStringList{"--days", "3", "DIR"};
        QTest::newRow("two directories") << QStringList{"DIR", "DIR"};
    }

    void bad_arguments()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        const QString target = QDir(dir.path()).filePath("data");
        // Replaces the placeholder wherever it stands, so "two directories" gets the same path
        // twice and "no directory" stays without one.
        arguments.replaceInStrings("DIR", target);
        const Run run = make_trade(arguments);
        QCOMPARE(run.exit_code, 2);
        QVERIFY2(run.output.startsWith("usage: tavolix-make-trade"), qPrintable(run.output));
        QVERIFY(!QFile::exists(db_of(target))); // nothing was made
    }
};

QTEST_GUILESS_MAIN(TestMakeTrade)
#include "test_make_trade.moc"
