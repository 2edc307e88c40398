// The payment arithmetic without any widget: amount due, field reading, status line,
// the order of the confirmation checks and the payments map.

#include "services/tender.h"

#include <QtTest>

#include <cmath>
#include <limits>

// Lets Qt Test carry the optional as a column type in read_amount_data. It has to stand outside
// any namespace and before its first use.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
// Handed to the functions under test as the currency sign, and used to build the texts expected
// from them.
const QString kRupee = QStringLiteral("\u20B9");
}

// The slots follow a payment in order: the total becomes a whole amount due, the three fields are
// read as text, the status line and the checks compare them with the due, and settle turns
// accepted amounts into the payments map. Each step is tested on its own from a table where there
// is more than one case, and the rows sit at the edges where binary noise and a real paisa have to
// be told apart.
class TestTender : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The due is the next whole unit up, except that a tiny excess from binary arithmetic is
    // ignored. The tolerance has to lie between the noise and one paisa: 110.00000000000001 stays
    // 110, while 100.01 becomes 101.
    void total_due_data()
    {
        QTest::addColumn<double>("grand_total");
        QTest::addColumn<qint64>("due");
        QTest::newRow("104.20 rounds up") << 104.20 << qint64(105);
        QTest::newRow("100.00 stays") << 100.0 << qint64(100);
        QTest::newRow("a cent over") << 100.01 << qint64(101);
        // Rounding up on the number line moves a negative total toward zero: -52.50 gives -52, not
        // -53.
        QTest::newRow("negative rounds toward zero") << -52.50 << qint64(-52);
        QTest::newRow("zero") << 0.0 << qint64(0);
        // 1.1 x 100 is 110.00000000000001 in binary: still 110, as the panel shows it.
        QTest::newRow("noise above a whole number") << 1.1 * 100 << qint64(110);
        QTest::newRow("noise after a product") << 0.1 * 3 * 10 << qint64(3); // 3.0000000000000004
        // Large totals: noise stays noise, and a real paisa still asks for the next unit.
        QTest::newRow("noise above a hundred million") << 1.1 * 1e8 << qint64(110000000); // 110000000.00000001
        QTest::newRow("noise of a near-full discount") << 1e6 * (1 - 0.9999) << qint64(100); // 99.99999999998899
        QTest::newRow("a paisa over ten million") << 10000000.01 << qint64(10000001);
        QTest::newRow("12345678.01 asks a unit more") << 12345678.01 << qint64(12345679);
        // Doubles of this size are 1/512 apart, so the paisa is held as about 0.0098. A tolerance
        // that grew with the total could swallow it.
        QTest::newRow("a paisa over 2^43") << 8796093022208.01 << qint64(8796093022209);
        QTest::newRow("largest chargeable") << 9007199254740992.0 << qint64(9007199254740992);
        // Refused before payment; held within range instead of an undefined conversion.
        QTest::newRow("beyond a 64-bit integer") << 1e300 << qint64(9007199254740992);
        QTest::newRow("far below") << -1e300 << qint64(-9007199254740992);
        // Every ordered comparison with NaN is false, so limiting the range alone would not catch
        // it; it needs a case of its own.
        QTest::newRow("not a number") << std::nan("") << qint64(0);
    }
    void total_due()
    {
        QFETCH(double, grand_total);
        QFETCH(qint64, due);
        QCOMPARE(tender::total_due(grand_total), due);
    }

    // Accepts -2^53 to 2^53, both ends included. Within that range a double can hold each whole
    // unit.
    void chargeable_data()
    {
        QTest::addColumn<double>("grand_total");
        QTest::addColumn<bool>("chargeable");
        QTest::newRow("an ordinary sale") << 189.0 << true;
        QTest::newRow("2^53, every unit up to it exact") << 9007199254740992.0 << true;
        // Above 2^53 doubles go in steps of 2, so 9007199254740993 has no double of its own and
        // this is the nearest value to refuse.
        QTest::newRow("the next double above") << 9007199254740994.0 << false;
        QTest::newRow("ten quintillion, beyond a 64-bit integer") << 1e19 << false;
        QTest::newRow("-2^53") << -9007199254740992.0 << true;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << false;
        QTest::newRow("not a number") << std::nan("") << false;
    }
    void chargeable()
    {
        QFETCH(double, grand_total);
        QFETCH(bool, chargeable);
        QCOMPARE(tender::chargeable(grand_total), chargeable);
    }

    // An empty optional means the text is refused, which is different from an amount of zero.
    void read_amount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("value");
        // A field left empty counts as nothing paid, whereas one with only spaces is refused, as
        // the row further down shows.
        QTest::newRow("empty is zero") << QString() << std::optional<double>(0.0);
        QTest::newRow("whole") << QStringLiteral("105") << std::optional<double>(105.0);
        QTest::newRow("decimal") << QStringLiteral(" 104.50 ") << std::optional<double>(104.5);
        // Reading lets a negative amount through; check_payment refuses it later with a message of
        // its own.
        QTest::newRow("negative") << QStringLiteral("-52") << std::optional<double>(-52.0);
        QTest::newRow("letters") << QStringLiteral("abc") << std::optional<double>();
        QTest::newRow("only spaces") << QStringLiteral("  ") << std::optional<double>();
        // The largest double is about 1.8e308, so this cannot be held as a finite amount.
        QTest::newRow("overflow to infinity") << QStringLiteral("1e400") << std::optional<double>();
        QTest::newRow("nan text") << QStringLiteral("nan") << std::optional<double>();
    }
    void read_amount()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, value);
        QCOMPARE(tender::read_amount(text), value);
    }

    // The empty middle field counts as 0, so 60 + 0 + 50 = 110. One unreadable field makes the
    // whole result empty, even when the other two are fine.
    void read_tendered_needs_all_three()
    {
        const auto ok = tender::read_tendered(QStringLiteral("60"), QStringLiteral(""), QStringLiteral("50"));
        QVERIFY(ok);
        QCOMPARE(ok->paid(), 110.0);
        QVERIFY(!tender::read_tendered(QStringLiteral("60"), QStringLiteral("x"), QStringLiteral("0")));
    }

    // For an amount still open the text column holds only the sign and number; status_line adds
    // the words in front. The colour follows the unrounded rest, so a line can read 0 and still be
    // red.
    void status_line_data()
    {
        QTest::addColumn<qint64>("due");
        QTest::addColumn<double>("cash");
        QTest::addColumn<double>("upi");
        QTest::addColumn<double>("card");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        const QString red = QStringLiteral("#E74C3C");
        const QString green = QStringLiteral("#2ECC71");
        QTest::newRow("nothing paid") << qint64(105) << 0.0 << 0.0 << 0.0 << kRupee + "105" << red;
        QTest::newRow("change") << qint64(105) << 200.0 << 0.0 << 0.0 << QStringLiteral("Change to Return: ") + kRupee + "95" << green;
        QTest::newRow("split exact") << qint64(105) << 55.0 << 50.0 << 0.0 << QStringLiteral("Fully Paid") << green;
        // 105 - 104.50 leaves 0.50, which goes to the even 0. Together with the next row, where
        // 1.50 goes to 2, this tells half-to-even from plain half-up, which would give 1 and 2.
        QTest::newRow("half left rounds to even 0") << qint64(105) << 104.5 << 0.0 << 0.0 << kRupee + "0" << red;
        QTest::newRow("one and a half left rounds to 2") << qint64(105) << 103.5 << 0.0 << 0.0 << kRupee + "2" << red;
        QTest::newRow("noise is fully paid") << qint64(105) << 33.3 << 33.3 << 38.4 << QStringLiteral("Fully Paid") << green;
        // The 0.05 left is shown as 0 but is real money, so the line stays red even at a total
        // this large.
        QTest::newRow("five paise short of a hundred million") << qint64(100000000) << 99999999.95 << 0.0 << 0.0 << kRupee + "0" << red;
        QTest::newRow("a hundred million in thirds") << qint64(100000000) << 33333333.3 << 33333333.3 << 33333333.4
                                                     << QStringLiteral("Fully Paid") << green;
    }
    void status_line()
    {
        QFETCH(qint64, due);
        QFETCH(double, cash);
        QFETCH(double, upi);
        QFETCH(double, card);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        const tender::StatusLine line = tender::status_line(due, {cash, upi, card}, kRupee);
        // Only the texts that begin with the currency sign are open amounts; "Fully Paid" and the
        // change text are compared as they stand.
        const QString expected = text.startsWith(kRupee) ? QStringLiteral("Remaining: ") + text : text;
        QCOMPARE(line.text, expected);
        QCOMPARE(line.colour, colour);
    }

    // Each row breaks more than one rule where it can, to pin down which one is told first.
    void check_payment_data()
    {
        QTest::addColumn<qint64>("due");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("upi");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString invalid = QStringLiteral("Invalid Input");
        const QString not_numeric = QStringLiteral("Please enter valid numeric amounts.");
        const QString negative = QStringLiteral("Amounts cannot be negative.");
        // The amount 105 is part of this text, so rows with another due build their own.
        const QString incomplete = QStringLiteral("Total paid is less than the Grand Total (") + kRupee + "105).";
        const QString not_cash = QStringLiteral("Change can only be given in cash: UPI and card together cannot exceed the total due.");
        // An empty title in the table means that the payment is accepted.
        QTest::newRow("letters before a negative") << qint64(105) << "abc" << "-5" << "0" << invalid << not_numeric;
        QTest::newRow("negative before incomplete") << qint64(105) << "-5" << "0" << "0" << invalid << negative;
        // -15 + 120 = 105 covers the due, so a check of the sum alone would accept it. The card is
        // above the due as well, which shows that the sign is checked before that rule.
        QTest::newRow("negative that still pays enough") << qint64(105) << "-15" << "0" << "120" << invalid << negative;
        QTest::newRow("incomplete") << qint64(105) << "104.50" << "0" << "0" << QStringLiteral("Incomplete Payment") << incomplete;
        QTest::newRow("card above due") << qint64(105) << "0" << "0" << "120" << invalid << not_cash;
        // UPI and card make 110, which is 5 above the due before any cash is counted. The 10 in
        // cash does not excuse it.
        QTest::newRow("UPI and card above due") << qint64(105) << "10" << "60" << "50" << invalid << not_cash;
        QTest::newRow("negative due pre-filled") << qint64(-52) << "-52" << "0" << "0" << invalid << negative;
        // Paying 0 is not less than -52, so the payment is not incomplete; but UPI and card at 0
        // are above -52, and that rule refuses it.
        QTest::newRow("negative due, nothing paid") << qint64(-52) << "0" << "0" << "0" << invalid << not_cash;
        QTest::newRow("cash with change") << qint64(105) << "200" << "0" << "0" << QString() << QString();
        // Equal to the due is still allowed. The 5 in cash is then all change, the case that
        // settle covers as "no cash needed".
        QTest::newRow("UPI and card exactly due") << qint64(105) << "5" << "55" << "50" << QString() << QString();
        QTest::newRow("noise sums to due") << qint64(105) << "33.3" << "33.3" << "38.4" << QString() << QString();
        QTest::newRow("zero due") << qint64(0) << "0" << "0" << "0" << QString() << QString();
        QTest::newRow("five paise short of a hundred million") << qint64(100000000) << "99999999.95" << "0" << "0"
                                                              << QStringLiteral("Incomplete Payment")
                                                              << "Total paid is less than the Grand Total (" + kRupee + "100000000).";
        // Short by a single paisa, so the tolerance for noise has to be smaller than 0.01.
        QTest::newRow("a paisa short of 12345679") << qint64(12345679) << "12345678.99" << "0" << "0"
                                                   << QStringLiteral("Incomplete Payment")
                                                   << "Total paid is less than the Grand Total (" + kRupee + "12345679).";
    }
    void check_payment()
    {
        QFETCH(qint64, due);
        QFETCH(QString, cash);
        QFETCH(QString, upi);
        QFETCH(QString, card);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // Unreadable fields arrive as an empty optional, which check_payment itself turns into the
        // message about numeric amounts.
        const auto refusal = tender::check_payment(due, tender::read_tendered(cash, upi, card), kRupee);
        QCOMPARE(refusal.has_value(), !title.isEmpty());
        // An accepted payment has no title or text to compare, and reading the empty optional
        // would be undefined.
        if (refusal) {
            QCOMPARE(refusal->title, title);
            QCOMPARE(refusal->text, text);
        }
    }

    // Change comes off the cash alone, so that the recorded amounts add up to the due: 60 cash and
    // 50 UPI against 105 give 5 back, and 55 + 50 = 105 is recorded. The rows keep UPI and card
    // within the due, as check_payment demands, so the change is not more than the cash.
    void settle_data()
    {
        QTest::addColumn<qint64>("due");
        QTest::addColumn<double>("cash_in");
        QTest::addColumn<double>("upi");
        QTest::addColumn<double>("card");
        QTest::addColumn<double>("cash_recorded");
        QTest::newRow("change off the cash") << qint64(105) << 200.0 << 0.0 << 0.0 << 105.0;
        QTest::newRow("split with change") << qint64(105) << 60.0 << 50.0 << 0.0 << 55.0;
        QTest::newRow("exact") << qint64(105) << 105.0 << 0.0 << 0.0 << 105.0;
        QTest::newRow("no cash needed") << qint64(105) << 5.0 << 100.0 << 5.0 << 0.0;
    }
    void settle()
    {
        QFETCH(qint64, due);
        QFETCH(double, cash_in);
        QFETCH(double, upi);
        QFETCH(double, card);
        QFETCH(double, cash_recorded);
        const Payments p = tender::settle(due, {cash_in, upi, card});
        // All three methods are listed in this order, even those with an amount of 0.
        QCOMPARE(p.entries().size(), size_t(3));
        QCOMPARE(p.entries()[0].first, QStringLiteral("Cash"));
        QCOMPARE(p.entries()[1].first, QStringLiteral("UPI"));
        QCOMPARE(p.entries()[2].first, QStringLiteral("Card"));
        QCOMPARE(p.entries()[0].second, cash_recorded);
        // -0.0 compares equal to 0.0, so the comparison above cannot catch it and the sign bit is
        // looked at directly.
        QVERIFY(!std::signbit(p.entries()[0].second)); // never "-0.00" on a receipt
        QCOMPARE(p.entries()[1].second, upi);
        QCOMPARE(p.entries()[2].second, card);
    }
};

// No widget is used, so the application object is started without a GUI and the test needs no
// display.
QTEST_GUILESS_MAIN(TestTender)
#include "test_tender.moc"
