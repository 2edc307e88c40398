// The stock bound of a cart quantity and the text of its alert.

#include "services/stock_limit.h"

#include <QtTest>

// Checks, with tables of values, when a wanted quantity passes the stock limit and how the limit
// is written in the alert. Both functions under test get plain numbers, so no store or window is
// needed. The declaration lets an optional limit travel as a test data column.
Q_DECLARE_METATYPE(std::optional<double>)

class TestStockLimit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exceeds_data()
    {
        QTest::addColumn<double>("wanted");
        QTest::addColumn<std::optional<double>>("limit");
        QTest::addColumn<bool>("exceeds");
        // Only a quantity above the limit exceeds it: 3 of 3 passes, 4 of 3 does not.
        QTest::newRow("at the limit") << 3.0 << std::optional<double>(3.0) << false;
        QTest::newRow("one over") << 4.0 << std::optional<double>(3.0) << true;
        QTest::newRow("fractional stock 2.5, third unit") << 3.0 << std::optional<double>(2.5) << true;
        QTest::newRow("nothing in stock") << 1.0 << std::optional<double>(0.0) << true;
        // An empty optional means no bound, unlike 0.0, which rejects even one unit.
        QTest::newRow("no limit") << 1e9 << std::optional<double>() << false;
    }
    void exceeds()
    {
        QFETCH(double, wanted);
        QFETCH(std::optional<double>, limit);
        QFETCH(bool, exceeds);
        QCOMPARE(exceeds_stock_limit(wanted, limit), exceeds);
    }

    void text_data()
    {
        QTest::addColumn<double>("limit");
        QTest::addColumn<QString>("number");
        QTest::newRow("whole") << 3.0 << "3";
        QTest::newRow("fraction dropped") << 2.5 << "2";
        QTest::newRow("not rounded up") << 2.99 << "2";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative toward zero") << -1.5 << "-1";
        // Cutting -0.5 toward zero must give "0" without a minus sign.
        QTest::newRow("below one negative") << -0.5 << "0";
        QTest::newRow("large") << 12345678.9 << "12345678";
    }
    void text()
    {
        QFETCH(double, limit);
        QFETCH(QString, number);
        QCOMPARE(stock_limit_text(limit), QStringLiteral("Only %1 items available in stock.").arg(number));
    }
};

QTEST_GUILESS_MAIN(TestStockLimit)
#include "test_stock_limit.moc"
