// The receipt record of a stored order: what is stored, not what the menu says now.

#include "database/db.h"
#include "services/receipt_reprint.h"
#include "support/order_fixtures.h"
#include "support/escpos_reader.h"
#include "support/pdf_text.h"
#include "support/print_server.h"
#include "support/test_env.h"
#include "utils/clock.h"
#include "utils/settings_manager.h"

#include <QDateTime>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Gives one text per item, "name|unit price|quantity", so that a failed comparison prints readable
// lines. A record whose items are absent gives an empty list instead of reading an empty optional.
// A line of 2 for 360.0 comes out as "Margherita Pizza|180|2".
QStringList item_texts(const ReceiptRecord &record)
{
    QStringList out;
    const std::vector<ReceiptItem> items = record.items.value_or(std::vector<ReceiptItem>{});
    for (const ReceiptItem &item : items)
        out << QStringLiteral("%1|%2|%3").arg(item.name()).arg(item.unit_price()).arg(item.qty());
    return out;
}

// Gives one "method amount" text per payment, in the order entries() yields them; arg() drops
// trailing zeros, so 300.0 reads "Cash 300". Absent payments give an empty list.
QStringList payment_texts(const ReceiptRecord &record)
{
    QStringList out;
    // The named copy has to outlive the loop: entries() called on a temporary could hand the loop
    // a reference into an object already destroyed.
    const Payments payments = record.payments.value_or(Payments());
    for (const auto &[method, amount] : payments.entries())
        out << QStringLiteral("%1 %2").arg(method).arg(amount);
    return out;
}

// Stores one payment for an order that exists already, in a session of its own. The commit makes
// the row visible to the session the test opens later to read the order.
void add_payment(qint64 order_id, const QString &method, double amount)
{
    Session s = SessionLocal();
    Payment p;
    p.order_id = order_id;
    p.method = method;
    p.amount = amount;
    s.add(p);
    s.commit();
}

} // namespace

// Each test stores an order and its payments through the fixtures, then reads it back with
// stored_receipt_record or reprint_receipt in a session opened afterwards. The reprint ends as a
// PDF in the working directory when no printer is set, or as a job on the test's own print server.
// The tests move the process to a temporary directory for the reprint and go back before they
// check the result.
class TestReceiptReprint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The mobile column matters only when with_customer is true. "-" becomes a missing number, and
    // the expected name then has no brackets.
    void record_from_what_is_stored_data()
    {
        QTest::addColumn<bool>("with_customer");
        QTest::addColumn<QString>("mobile"); // "-": none
        QTest::addColumn<QString>("customer_name");
        QTest::newRow("walk-in") << false << "-" << "";
        QTest::newRow("customer with a number") << true << "9876543210" << "Ravi (9876543210)";
        QTest::newRow("customer without a number") << true << "-" << "Ravi";
    }
    void record_from_what_is_stored()
    {
        QFETCH(bool, with_customer);
        QFETCH(QString, mobile);
        QFETCH(QString, customer_name);
        TestDataDir dir;
        dir.seed();
        OrderSpec spec{QStringLiteral("INV-77"), utc_at(2026, 9, 5, 14, 5), vocab::kDelivery};
        // The figures agree with each other: 460 - 46 = 414, and 414 + 20.7 = 434.7, which is also
        // the sum of the two payments, 300 + 134.7. The status still says partially paid, so the
        // check further down shows that it is taken as stored and not worked out from the
        // payments.
        spec.subtotal = 460.0;
        spec.discount_amount = 46.0;
        spec.tax_amount = 20.7;
        spec.grand_total = 434.7;
        spec.payment_status = vocab::kPartiallyPaid;
        if (with_customer)
            spec.customer_id = store_customer(QStringLiteral("Ravi"), mobile == QLatin1String("-") ? std::nullopt
                                                                                                 : std::optional<QString>(mobile));
        // Margherita Pizza sold at 180 (twice), Coke at 50, French Fries at 100.
        spec.lines = {{QStringLiteral("Margherita Pizza"), 2, 360.0}, {QStringLiteral("Coke"), 1, 50.0},
                      {QStringLiteral("French Fries"), 1, 100.0}};
        const Order order = store_order(spec);
        add_payment(order.id, vocab::kCash, 300.0);
        add_payment(order.id, vocab::kCard, 134.7);
        {
            // Since the sale: a new price, a deleted product.
            Session s = SessionLocal();
            // At the new price the two pizzas would come to 2 x 999 = 1998.00, the figure that
            // must not appear in the printed text at the end.
            s.execute(QStringLiteral("UPDATE products SET selling_price = 999 WHERE name = 'Margherita Pizza'"));
            s.execute(QStringLiteral("DELETE FROM products WHERE name = 'Coke'"));
            s.commit();
        }

        Session s = SessionLocal();
        // The shop name is handed in by the caller and goes only into this record; the reprint
        // below is called without it.
        const ReceiptRecord record = stored_receipt_record(s, order, QStringLiteral("Spice Route"));
        QCOMPARE(record.invoice_text(), QStringLiteral("INV-77"));
        QCOMPARE(*record.order_type, vocab::kDelivery);
        QCOMPARE(*record.payment_status, vocab::kPartiallyPaid);
        QCOMPARE(*record.date_time, utc_at(2026, 9, 5, 14, 5));
        // The deleted product keeps its line, price and quantity and loses only its name. The
        // pizza's 180 comes from the stored line total, 360 / 2, not from the products table.
        QCOMPARE(item_texts(record), (QStringList{"Margherita Pizza|180|2", "|50|1", "French Fries|100|1"}));
        QCOMPARE(record.subtotal_value(), 460.0);
        QCOMPARE(record.discount_value(), 46.0);
        QCOMPARE(record.tax_value(), 20.7);
        QCOMPARE(record.grand_total_value(), 434.7);
        QCOMPARE(payment_texts(record), (QStringList{"Cash 300", "Card 134.7"}));
        QCOMPARE(record.customer_text(), customer_name);
        QCOMPARE(*record.shop_name, QStringLiteral("Spice Route"));

        // The reprint prints it in the working directory.
        QTemporaryDir work;
        // The receipt is written under a relative name, so the working directory decides where it
        // lands. It is put back before the next check, because a failing QCOMPARE leaves the
        // function at once and the process would stay in a directory about to be deleted.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        ViewerCatcher viewer;
        const QString path = reprint_receipt(s, order).path;
        const QString text = pdf_text(QDir(work.path()).filePath(QStringLiteral("receipt_INV-77.pdf")));
        QDir::setCurrent(previous);
        QCOMPARE(path, QStringLiteral("receipt_INV-77.pdf"));
        QCOMPARE(viewer.urls.size(), 1);
        // The pizza's name is looked for without its last letter, so the check holds even if the
        // receipt cuts the name there. 360.00 is the line total, 2 x 180.
        for (const QString &expected : {QStringLiteral("Tavolix"), QStringLiteral("Margherita Pizz"),
                                        QStringLiteral("360.00"), QStringLiteral("Paid via Cash, Card"),
                                        QStringLiteral("434.70")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + text));
        QVERIFY(!text.contains(QStringLiteral("1998.00")));
    }

    // Every reprint says it is a duplicate and carries the order's own date, not the day
    // it is printed again; a voided order's reprint carries "CANCELLED" across it.
    void reprint_is_marked_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("payment_status");
        QTest::addColumn<bool>("cancelled");
        // Payment is the same in all three rows, so the order's status alone decides whether the
        // mark is expected.
        QTest::newRow("ready sale") << vocab::kReady << vocab::kPaid << false;
        QTest::newRow("open kitchen order") << vocab::kPreparing << vocab::kPaid << false;
        QTest::newRow("cancelled order") << vocab::kCancelled << vocab::kPaid << true;
    }
    void reprint_is_marked()
    {
        QFETCH(QString, status);
        QFETCH(QString, payment_status);
        QFETCH(bool, cancelled);
        TestDataDir dir;
        dir.seed();
        const Timestamp sold = utc_at(2026, 9, 5, 14, 5);
        OrderSpec spec{QStringLiteral("INV-80"), sold, vocab::kTakeAway, status, payment_status};
        spec.subtotal = spec.grand_total = 100.0;
        spec.lines = {{QStringLiteral("French Fries"), 1, 100.0}};
        const Order order = store_order(spec);
        add_payment(order.id, vocab::kCash, 100.0);
        // Set after the order is stored, so only the reprint sees the later day. A receipt that
        // took its date from the clock would show /2027.
        const ScopedClockOverride later([] { return utc_at(2027, 1, 20, 9, 30); });

        QTemporaryDir work;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        ViewerCatcher viewer;
        Session s = SessionLocal();
        reprint_receipt(s, order);
        const QString file = QDir(work.path()).filePath(QStringLiteral("receipt_INV-80.pdf"));
        const QString text = pdf_text(file);
        // The file is read in two ways: the cancelled mark is counted in the raw text, while the
        // duplicate mark and the order of the lines are checked in the other.
        const QString raw = pdf_raw_text(file);
        QDir::setCurrent(previous);

        // The receipt shows local time, so the expected text is converted with the machine's own
        // zone and the test holds in any of them. The stored microseconds are divided by 1000
        // because Qt counts in milliseconds.
        const QString sold_date = QDateTime::fromMSecsSinceEpoch(sold.usec / 1000, Qt::LocalTime).toString("dd/MM/yyyy HH:mm");
        QVERIFY2(text.contains(QStringLiteral("Date: ") + sold_date), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("/2027")), qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("DUPLICATE")), 1);
        QCOMPARE(raw.count(QStringLiteral("CANCELLED")), cancelled ? 1 : 0);
        // The receipt itself is all there, in its place, around the marks.
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Finds the first line holding the part, or -1. A missing part fails the loop below, where
        // the index must be greater than that of the invoice line.
        const auto index_of = [&lines](const QString &part) {
            for (int i = 0; i < lines.size(); ++i)
                if (lines[i].contains(part))
                    return i;
            return -1;
        };
        QVERIFY(index_of(QStringLiteral("Point of Sale Receipt")) < index_of(QStringLiteral("DUPLICATE")));
        QVERIFY(index_of(QStringLiteral("DUPLICATE")) < index_of(QStringLiteral("Invoice: INV-80")));
        for (const QString &expected : {QStringLiteral("French Fries"), QStringLiteral("Total:"), QStringLiteral("Paid via Cash"),
                                        QStringLiteral("Thank You!")})
            QVERIFY2(index_of(expected) > index_of(QStringLiteral("Invoice: INV-80")), qPrintable(expected + "\n" + text));
    }

    // A reprint goes to the receipt printer like the sale's receipt, but opens no drawer
    // and prints no kitchen ticket, whatever the order was paid with.
    void a_reprint_goes_to_the_receipt_printer()
    {
        PrintServer server;
        QVERIFY2(server.running() && server.add_queue(QStringLiteral("Counter")) && server.add_queue(QStringLiteral("Kitchen")),
                 qPrintable(server.error()));
        TestDataDir dir;
        dir.seed();
        OrderSpec spec{QStringLiteral("INV-78"), utc_at(2026, 9, 5, 14, 5), vocab::kTakeAway};
        spec.grand_total = 50.0;
        spec.lines = {{QStringLiteral("Coke"), 1, 50.0}};
        const Order order = store_order(spec);
        add_payment(order.id, vocab::kCash, 50.0);
        Session s = SessionLocal();
        // The drawer is switched on and a kitchen printer is named, and the order is paid in cash;
        // without these, a closed drawer and an empty kitchen queue would prove nothing.
        for (const auto &[key, value] : {std::pair<const char *, const char *>{"printer_name", "Counter"},
                                         {"printer_language", "ESC/POS"}, {"open_cash_drawer", "true"},
                                         {"kitchen_printer_name", "Kitchen"}})
            settings::upsert(s, QString::fromLatin1(key), QString::fromLatin1(value));
        s.commit();

        QTemporaryDir work;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        ViewerCatcher viewer;
        const ReceiptOutcome outcome = reprint_receipt(s, order);
        QDir::setCurrent(previous);
        QVERIFY(outcome.report.receipt_printed);
        QVERIFY(outcome.report.notes.isEmpty() && outcome.report.warnings.isEmpty());
        QVERIFY(viewer.urls.isEmpty());
        // Wait for the job before reading it: first() must not be called on an empty list.
        QVERIFY(server.wait_for_jobs(QStringLiteral("Counter"), 1));
        const EscPosReading job = read_escpos(server.jobs(QStringLiteral("Counter")).first());
        QVERIFY2(job.ok, qPrintable(job.error));
        // The whole command list is compared, so one more command, such as a drawer pulse, would
        // fail here.
        QCOMPARE(job.commands, (QStringList{"raster", "feed 4", "cut 1"}));
        // A kitchen job might arrive late, so the queue gets a moment before it is counted.
        QTest::qWait(200);
        QCOMPARE(server.jobs(QStringLiteral("Kitchen")).size(), 0);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this .cpp file and not
// in a header.
QTEST_MAIN(TestReceiptReprint)
#include "test_receipt_reprint.moc"
