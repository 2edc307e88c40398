// What the order history and the order details read and how their texts read, without
// widgets.
#include "database/db.h"
#include "services/order_details.h"
#include "services/order_history.h"
#include "support/order_fixtures.h"
#include "support/test_env.h"
#include "utils/settings_manager.h"

#include <QLocale>
#include <QtTest>

#include <ctime>
#include <memory>

// Each test stores its orders through the fixtures, reads them back with OrderHistory or
// OrderDetails and compares the result with literal text. Wording, spacing, decimals and line
// order are therefore part of what is checked. A slot ending in _data supplies the rows for the
// slot of the same name.
class TestOrderHistory : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that init() can replace it for each test; a plain member would last for
    // the whole run.
    std::unique_ptr<TestDataDir> data_;
    const QString rupee = kDefaultCurrencySymbol;

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init() before each data row too, so the four rows of customer_line() can
        // all store INV-6.
        data_ = std::make_unique<TestDataDir>();
        data_->seed();
    }
    void cleanup() { data_.reset(); }

    void newest_hundred_by_date_time()
    {
        // Stored out of time order, so that the key order cannot pass for the time order.
        for (int i = 0; i < 101; ++i) {
            // 37 and 101 share no factor, so the minutes 0 to 100 each come up once, in the order
            // 0, 37, 74, 10, 47 and so on.
            const int minute = (i * 37) % 101;
            // The number names the minute, padded to three digits (minute 7 is INV-007), so the
            // checks below can tell which orders came back.
            store_order({QStringLiteral("INV-%1").arg(minute, 3, 10, QLatin1Char('0')), minutes_after_base(minute)});
        }
        Session session = SessionLocal();
        const std::vector<Order> orders = OrderHistory::newest_orders(session);
        // 101 orders are stored and 100 come back: minute 100 leads, minute 1 ends the list and
        // minute 0 is the one cut off.
        QCOMPARE(orders.size(), size_t(100));
        QCOMPARE(orders.front().invoice_no.value_or(QString()), QStringLiteral("INV-100"));
        QCOMPARE(orders.back().invoice_no.value_or(QString()), QStringLiteral("INV-001"));
        for (size_t i = 1; i < orders.size(); ++i)
            QVERIFY(orders[i].date_time->usec < orders[i - 1].date_time->usec);
    }

    void headers_carry_the_symbol_given()
    {
        QCOMPARE(OrderHistory::headers(QStringLiteral("$")),
                 (QStringList{"Invoice No", "Date", "Type", "Status", "Payment", "Total ($)", "Action"}));
    }

    void amounts_read_with_two_decimals_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 250.0 << QStringLiteral("\u20B9250.00");
        QTest::newRow("half") << 0.5 << QStringLiteral("\u20B90.50");
        QTest::newRow("zero") << 0.0 << QStringLiteral("\u20B90.00");
        // 12345.678 is rounded to 12345.68 and gets no thousands separator.
        QTest::newRow("no grouping") << 12345.678 << QStringLiteral("\u20B912345.68");
    }
    void amounts_read_with_two_decimals()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        // The order exists in memory only and has just its total set, so row() must also cope with
        // the fields left empty.
        Order order;
        order.grand_total = amount;
        QCOMPARE(OrderHistory::row(order, rupee).total, text);
    }

    void row_shows_stored_values()
    {
        OrderSpec spec{QStringLiteral("INV-1757081100"), utc_at(2026, 9, 5, 14, 5, 42), vocab::kDelivery};
        spec.payment_status = vocab::kPaid;
        spec.grand_total = 250.0;
        const Order order = store_order(spec);
        // A symbol other than the default shows that the total uses the argument.
        const OrderHistory::Row row = OrderHistory::row(order, QStringLiteral("$"));
        QCOMPARE(row.order_id, order.id);
        QCOMPARE(row.invoice_no, QStringLiteral("INV-1757081100"));
        // 14:05:42 becomes 02:05 PM: the seconds are dropped, not rounded up to 02:06.
        QCOMPARE(row.date, QStringLiteral("05 Sep 2026, 02:05 PM"));
        QCOMPARE(row.order_type, vocab::kDelivery);
        QCOMPARE(row.status, vocab::kNew);
        QCOMPARE(row.payment_status, vocab::kPaid);
        QCOMPARE(row.total, QStringLiteral("$250.00"));
    }

    // The stored UTC value is shown as stored, in English, whatever the zone and locale.
    void rows_added_on_top_data()
    {
        QTest::addColumn<QString>("shown"); // invoice numbers, newest first
        QTest::addColumn<QString>("next");
        QTest::addColumn<int>("added");
        QTest::newRow("nothing new") << "C B A" << "C B A" << 0;
        // C, the old top row, is found again below two rows, so two were added; B and A fell off
        // the end and do not count.
        QTest::newRow("two sales, the oldest drop off") << "C B A" << "E D C" << 2;
        QTest::newRow("one sale, list not yet full") << "B A" << "C B A" << 1;
        QTest::newRow("first load") << "" << "B A" << 2;
        // D C X is not the old list moved down by one, because X stands where B should. With no
        // clean shift, the whole new list counts, which gives 3.
        QTest::newRow("a row changed below") << "C B A" << "D C X" << 3;
        QTest::newRow("empty store") << "B A" << "" << 0;
    }
    void rows_added_on_top()
    {
        QFETCH(QString, shown);
        QFETCH(QString, next);
        const auto rows = [](const QString &invoices) {
            std::vector<OrderHistory::Row> out;
            for (const QString &invoice : invoices.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                OrderHistory::Row row;
                // The letter's character code serves as the key, so the same letter is the same
                // order in both lists. Skipping empty parts above matters: an empty text would
                // otherwise yield one empty invoice, which has no first character.
                row.order_id = invoice.at(0).unicode();
                row.invoice_no = invoice;
                out.push_back(row);
            }
            return out;
        };
        QTEST(int(OrderHistory::rows_added_on_top(rows(shown), rows(next))), "added");
    }

    void date_is_the_stored_utc_value_in_any_zone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        // Converting to local time would show: 14:05 UTC is 19:35 in Kolkata and 09:05 in New
        // York, where 00:30 on 9 January even falls on the day before.
        QTest::newRow("Kolkata") << QByteArray("Asia/Kolkata");
        QTest::newRow("New York") << QByteArray("America/New_York");
        QTest::newRow("UTC") << QByteArray("UTC");
    }
    void date_is_the_stored_utc_value_in_any_zone()
    {
        QFETCH(QByteArray, zone);
        const QByteArray old_zone = qgetenv("TZ");
        qputenv("TZ", zone);
        // Makes the C library read the changed TZ.
        tzset();
        // December tells the languages apart: German shortens it to Dez, not Dec.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        Order afternoon;
        afternoon.date_time = utc_at(2026, 12, 3, 14, 5);
        Order morning;
        morning.date_time = utc_at(2027, 1, 9, 0, 30);
        // Both texts are taken before the zone and locale are put back, and compared after. A
        // failing QCOMPARE leaves the function at once and would otherwise leave the changed
        // settings to later tests.
        const QString afternoon_text = OrderHistory::date_text(afternoon);
        const QString morning_text = OrderHistory::date_text(morning);
        QLocale::setDefault(QLocale::c());
        qputenv("TZ", old_zone);
        tzset();
        QCOMPARE(afternoon_text, QStringLiteral("03 Dec 2026, 02:05 PM"));
        QCOMPARE(morning_text, QStringLiteral("09 Jan 2027, 12:30 AM"));
    }

    void details_show_stored_figures_and_lines_in_stored_order()
    {
        OrderSpec spec{QStringLiteral("INV-5"), utc_at(2026, 9, 5, 14, 5), vocab::kDineIn};
        // The expected info text has no line for the table, so the exact comparison also fails if
        // one appears.
        spec.table_id = table_id_of(QStringLiteral("4"));
        spec.customer_id = store_customer(QStringLiteral("Asha"), QStringLiteral("9876543210"));
        spec.subtotal = 500.0;
        spec.discount_amount = 50.0;
        spec.tax_amount = 22.5;
        spec.grand_total = 472.5;
        // The lines are not in alphabetical order, so sorting by name would be noticed. 240.0 is
        // the amount of the whole line: it is shown as it is, not multiplied by the quantity 2.
        spec.lines = {{QStringLiteral("Veg Burger"), 2, 240.0, QStringLiteral("no onion")},
                      {QStringLiteral("Coke"), 1, 50.0},
                      {QStringLiteral("Chicken Burger"), 1, 150.0}};
        const Order order = store_order(spec);

        Session session = SessionLocal();
        const OrderDetails details = OrderDetails::build(session, order, rupee);
        QCOMPARE(details.title, QStringLiteral("Invoice: INV-5"));
        QCOMPARE(details.info, QStringLiteral("Date: 05 Sep 2026, 02:05 PM\nCustomer: Asha (9876543210)\n"
                                              "Type: Dine In\nStatus: Preparing"));
        QCOMPARE(details.lines.size(), size_t(3));
        QCOMPARE(details.lines[0].description, QStringLiteral("2 x Veg Burger"));
        QCOMPARE(details.lines[0].amount, QStringLiteral("\u20B9240.00"));
        QCOMPARE(details.lines[1].description, QStringLiteral("1 x Coke"));
        QCOMPARE(details.lines[2].description, QStringLiteral("1 x Chicken Burger"));
        // The stored figures, not a sum of the lines (which would give 440.00).
        QCOMPARE(details.summary, QStringLiteral("Subtotal: \u20B9500.00\nDiscount: \u20B950.00\nTax: \u20B922.50"));
        QCOMPARE(details.grand_total, QStringLiteral("Grand Total: \u20B9472.50"));
    }

    void customer_line_data()
    {
        QTest::addColumn<int>("customer"); // 0 none, 1 with mobile, 2 without, 3 deleted
        QTest::addColumn<QString>("line"); // empty: no customer line
        QTest::newRow("walk-in") << 0 << QString();
        QTest::newRow("with mobile") << 1 << QStringLiteral("Customer: Ravi (9000000001)");
        QTest::newRow("without mobile") << 2 << QStringLiteral("Customer: Meena");
        QTest::newRow("deleted customer") << 3 << QString();
    }
    void customer_line()
    {
        QFETCH(int, customer);
        QFETCH(QString, line);
        OrderSpec spec{QStringLiteral("INV-6"), utc_at(2026, 9, 5, 9, 0)};
        if (customer == 1)
            spec.customer_id = store_customer(QStringLiteral("Ravi"), QStringLiteral("9000000001"));
        if (customer == 2)
            spec.customer_id = store_customer(QStringLiteral("Meena"), std::nullopt);
        if (customer == 3) {
            // The order is stored after the customer is gone and so carries a key that leads
            // nowhere; its text must read like a walk-in's.
            spec.customer_id = store_customer(QStringLiteral("Gone"), QStringLiteral("9000000002"));
            delete_customer(*spec.customer_id);
        }
        const Order order = store_order(spec);
        Session session = SessionLocal();
        // Split into lines, the comparison also fixes the place of the customer line, between the
        // date and the type.
        const QStringList info = OrderDetails::build(session, order, rupee).info.split(QLatin1Char('\n'));
        QStringList expected{QStringLiteral("Date: 05 Sep 2026, 09:00 AM")};
        if (!line.isEmpty())
            expected << line;
        expected << QStringLiteral("Type: Take Away") << QStringLiteral("Status: New");
        QCOMPARE(info, expected);
    }
};

QTEST_GUILESS_MAIN(TestOrderHistory)
#include "test_order_history.moc"
