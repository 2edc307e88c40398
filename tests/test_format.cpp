// Number and date texts, independent of the machine's locale.

#include "utils/format.h"

#include <QtTest>

#include <clocale>
#include <cmath>
#include <limits>

// Compares number and date texts, and the parsing of typed numbers, with tables of inputs and
// expected results. A function ending in _data fills the rows, and the function of the same name
// without that ending runs once for each of them. Qt Test calls initTestCase() before the others,
// so they all run after the attempt to set a decimal-comma locale; a formatter that followed it
// would print 200,00 for 200.00.
class TestFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A locale with a decimal comma must not change any text.
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");

        QTest::newRow("money whole") << "money" << 200.0 << "200.00";
        QTest::newRow("money half cent") << "money" << 0.5 << "0.50";
        QTest::newRow("money negative") << "money" << -52.5 << "-52.50";
        QTest::newRow("money rounding") << "money" << 104.195 << "104.19"; // binary value is below .195
        // 12.5 and 37.5 are exact in binary, so they are true ties and go to the even neighbour:
        // 12 and 38. Rounding halves up would give 13 for the first.
        QTest::newRow("whole 12.5 to even") << "whole" << 12.5 << "12";
        QTest::newRow("whole 37.5 to even") << "whole" << 37.5 << "38";
        QTest::newRow("whole 0.5") << "whole" << 0.5 << "0";
        QTest::newRow("whole 104.2") << "whole" << 104.2 << "104";
        QTest::newRow("whole negative") << "whole" << -2.5 << "-2";
        // A whole number keeps ".0" in this form, unlike in general, where 12.0 is "12".
        QTest::newRow("shortest whole") << "shortest" << 180.0 << "180.0";
        QTest::newRow("shortest fraction") << "shortest" << 12.5 << "12.5";
        QTest::newRow("shortest 0.3") << "shortest" << 0.3 << "0.3";
        QTest::newRow("shortest zero") << "shortest" << 0.0 << "0.0";
        // The exponent form starts at 1e16. The 16-digit value in the next row is below that and
        // is written out in full.
        QTest::newRow("shortest 1e16") << "shortest" << 1e16 << "1e+16";
        QTest::newRow("shortest below 1e16") << "shortest" << 1234567890123456.0 << "1234567890123456.0";
        // Small values change to an exponent below 0.0001, with at least two exponent digits;
        // 0.0001 itself is still written out.
        QTest::newRow("shortest 1e-05") << "shortest" << 1e-05 << "1e-05";
        QTest::newRow("shortest 1.5e-07") << "shortest" << 1.5e-07 << "1.5e-07";
        QTest::newRow("shortest 0.0001") << "shortest" << 0.0001 << "0.0001";
        QTest::newRow("shortest negative") << "shortest" << -2.25 << "-2.25";
        // The sum is not the same double as 0.3, and it takes 17 significant digits to tell them
        // apart.
        QTest::newRow("shortest 0.1+0.2") << "shortest" << (0.1 + 0.2) << "0.30000000000000004";
        QTest::newRow("general whole") << "general" << 12.0 << "12";
        QTest::newRow("general 2.5") << "general" << 2.5 << "2.5";
        QTest::newRow("general 0.125") << "general" << 0.125 << "0.125";
        // Six significant digits turn 1234567 into 1.23457, and the exponent 6 is too large for
        // the plain form at that precision.
        QTest::newRow("general million") << "general" << 1234567.0 << "1.23457e+06";
        QTest::newRow("general tiny") << "general" << 0.00001 << "1e-05";
        QTest::newRow("general zero") << "general" << 0.0 << "0";
    }

    void numbers()
    {
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QString got;
        // The last branch takes any other kind, so a new formatter needs a branch of its own
        // before it.
        if (kind == "money")
            got = fmt::money(value);
        else if (kind == "whole")
            got = fmt::whole_units(value);
        else if (kind == "shortest")
            got = fmt::shortest(value);
        else
            got = fmt::general(value);
        QCOMPARE(got, expected);
    }

    // Rows with ok false carry 0.0 only to fill the column; it is not compared.
    void parse_decimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");

        QTest::newRow("integer") << "10" << true << 10.0;
        QTest::newRow("blanks") << "  12.5 " << true << 12.5;
        QTest::newRow("sign") << "-3" << true << -3.0;
        QTest::newRow("plus") << "+3" << true << 3.0;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("trailing point") << "5." << true << 5.0;
        QTest::newRow("exponent") << "1.5e3" << true << 1500.0;
        QTest::newRow("exponent sign") << "2E-2" << true << 0.02;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("point alone") << "." << false << 0.0;
        // A decimal comma is refused whatever the locale says, so "1,5" is neither 1.5 nor 1.
        QTest::newRow("comma") << "1,5" << false << 0.0;
        // C's strtod accepts nan, inf and hexadecimal, so the parser must refuse them itself.
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("inner blank") << "1 0" << false << 0.0;
        QTest::newRow("hex") << "0x10" << false << 0.0;
    }

    void parse_decimal()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const auto parsed = fmt::parse_decimal(text);
        QCOMPARE(parsed.has_value(), ok);
        // A refused text gives an empty optional, which must not be dereferenced.
        if (ok)
            QCOMPARE(*parsed, value);
    }

    void parse_integer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value");

        QTest::newRow("digits") << "1" << true << qint64(1);
        QTest::newRow("blanks and sign") << " -7 " << true << qint64(-7);
        // A decimal is refused, not cut down to 1, even when its fraction is zero.
        QTest::newRow("decimal") << "1.0" << false << qint64(0);
        QTest::newRow("word") << "yes" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
    }

    void parse_integer()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, value);
        const auto parsed = fmt::parse_integer(text);
        QCOMPARE(parsed.has_value(), ok);
        if (ok)
            QCOMPARE(*parsed, value);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");

        QTest::newRow("afternoon") << "2026-09-05 14:05:09.123456" << fmt::kOrderDateFormat << "05 Sep 2026, 02:05 PM";
        // Hour 0 is shown as 12 AM and, in the next row, hour 12 as 12 PM; a plain hour modulo 12
        // would print 00 for both.
        QTest::newRow("midnight") << "2026-01-01 00:30:00.000000" << fmt::kOrderDateFormat << "01 Jan 2026, 12:30 AM";
        QTest::newRow("noon") << "2026-12-20 12:00:00" << fmt::kOrderDateFormat << "20 Dec 2026, 12:00 PM";
        // Seconds are cut off, not rounded: 09:41:59.999999 stays 09:41.
        QTest::newRow("report") << "2026-03-07 09:41:59.999999" << fmt::kReportDateFormat << "2026-03-07 09:41";
        // The two blanks in the pattern must come through unchanged.
        QTest::newRow("header clock") << "2026-12-20 19:45:00" << "%d %b %Y  %I:%M %p" << "20 Dec 2026  07:45 PM";
    }

    void dates()
    {
        QFETCH(QString, stored);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        const auto ts = Timestamp::from_db_text(stored);
        QVERIFY(ts.has_value());
        // The byte array from toLatin1() is a temporary that lives until the end of this
        // statement, so the pointer is valid during the call.
        QCOMPARE(fmt::format_timestamp(*ts, pattern.toLatin1().constData()), expected);
    }

    void stored_datetime_text()
    {
        // Six digits of microseconds, UTC, no zone; a value without fraction reads too.
        const Timestamp t = Timestamp::from_civil({2026, 12, 20, 7, 5, 3, 42});
        QCOMPARE(t.to_db_text(), QString("2026-12-20 07:05:03.000042"));
        // Writing and reading back must keep every microsecond.
        QCOMPARE(Timestamp::from_db_text(t.to_db_text())->usec, t.usec);
        QCOMPARE(Timestamp::from_db_text("2026-12-20 07:05:03")->to_db_text(), QString("2026-12-20 07:05:03.000000"));
        // The digits are a decimal fraction, not a count: .5 is 500000 microseconds, not 5.
        QCOMPARE(Timestamp::from_db_text("2026-12-20 07:05:03.5")->to_db_text(), QString("2026-12-20 07:05:03.500000"));
        QVERIFY(!Timestamp::from_db_text("yesterday").has_value());
        // Seconds count from the start of 1970 in UTC, so ten seconds past midnight is 10 in any
        // time zone.
        QCOMPARE(Timestamp::from_db_text("1970-01-01 00:00:10")->seconds(), qint64(10));
    }
};

QTEST_GUILESS_MAIN(TestFormat)
#include "test_format.moc"
