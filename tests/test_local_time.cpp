// The header clock's text and the wait to the next minute, in the machine's zone.

#include "utils/local_time.h"

#include <QLocale>
#include <QtTest>

#include <ctime>

namespace {

void use_zone(const QByteArray &zone)
{
    // The zone is process-wide state: the C library reads TZ again only when tzset() runs, so the
    // two calls belong together and in this order.
    qputenv("TZ", zone);
    tzset();
}

} // namespace

class TestLocalTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // Runs after each row, so neither the zone nor the French default locale reaches the next
        // one.
        qunsetenv("TZ");
        tzset();
        QLocale::setDefault(QLocale::c());
    }

    void header_clock_text_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("usec");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("to_next_minute");
        // 30.5 seconds into the minute leave 29.5 seconds, hence 29500 ms.
        QTest::newRow("evening, UTC") << QByteArray("UTC") << Timestamp::from_civil({2026, 12, 20, 19, 45, 30, 500000}).usec
                                      << QStringLiteral("20 Dec 2026  07:45 PM") << 29500;
        // Exactly on a minute the wait is a full 60000 ms, not 0, so a timer armed with it cannot
        // fire at once.
        QTest::newRow("India, +05:30") << QByteArray("Asia/Kolkata") << Timestamp::from_civil({2026, 12, 20, 14, 15, 0}).usec
                                       << QStringLiteral("20 Dec 2026  07:45 PM") << 60000;
        // 18:30:59.999999 UTC is 00:00:59.999999 the next day in India. The one microsecond left
        // is rounded up to 1 ms, never down to 0.
        QTest::newRow("local midnight") << QByteArray("Asia/Kolkata") << Timestamp::from_civil({2026, 9, 4, 18, 30, 59, 999999}).usec
                                        << QStringLiteral("05 Sep 2026  12:00 AM") << 1;
        QTest::newRow("noon") << QByteArray("UTC") << Timestamp::from_civil({2026, 1, 1, 12, 0, 1}).usec
                              << QStringLiteral("01 Jan 2026  12:00 PM") << 59000;
        // Berlin is at +02:00 in July, so 09:24 UTC reads 11:24.
        QTest::newRow("summer time") << QByteArray("Europe/Berlin") << Timestamp::from_civil({2026, 7, 1, 9, 24, 0}).usec
                                     << QStringLiteral("01 Jul 2026  11:24 AM") << 60000;
    }

    void header_clock_text()
    {
        QFETCH(QByteArray, zone);
        QFETCH(qint64, usec);
        QFETCH(QString, text);
        QFETCH(int, to_next_minute);
        use_zone(zone);
        // The month names stay English whatever the locale.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        QCOMPARE(::header_clock_text(Timestamp{usec}), text);
        QCOMPARE(msecs_to_next_minute(Timestamp{usec}), to_next_minute);
    }
};

QTEST_GUILESS_MAIN(TestLocalTime)
#include "test_local_time.moc"
