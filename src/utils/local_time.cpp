/*
 * Converts a UTC moment to local calendar fields through QDateTime; the header clock's text and
 * its wait for the next minute both build on that conversion.
 */
#include "utils/local_time.h"

#include "utils/format.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

CivilTime to_local_civil(Timestamp utc)
{
    // Rounds down also before 1970: -1 microsecond gives -1 millisecond, where plain division
    // would give 0.
    const qint64 msecs = utc.usec >= 0 ? utc.usec / 1000 : -((-utc.usec + 999) / 1000);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime);
    const QDate date = local.date();
    const QTime time = local.time();
    CivilTime civil;
    civil.year = date.year();
    civil.month = date.month();
    civil.day = date.day();
    civil.hour = time.hour();
    civil.minute = time.minute();
    civil.second = time.second();
    // Whole milliseconds come from the local conversion, the rest from the moment itself.
    const qint64 sub_msec = ((utc.usec % 1000) + 1000) % 1000;
    // For -1 microsecond this is 999 * 1000 + 999 = 999999.
    civil.microsecond = time.msec() * 1000 + static_cast<int>(sub_msec);
    return civil;
}

QString header_clock_text(Timestamp utc) { return fmt::format_civil(to_local_civil(utc), fmt::kHeaderClockFormat); }

int msecs_to_next_minute(Timestamp utc)
{
    const CivilTime local = to_local_civil(utc);
    const int into_minute = local.second * 1000 + local.microsecond / 1000;
    // Dropping part of a millisecond lengthens the wait, so it does not end early: 59.9995 seconds
    // in, it is 1.
    return 60000 - into_minute; // 60000 exactly at the turn of a minute
}
