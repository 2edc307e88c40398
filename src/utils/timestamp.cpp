/*
 * Converts between calendar fields, a count of microseconds since 1970 and the database text.
 * Parsing fills a CivilTime and hands it to from_civil(), while writing goes through civil(), so
 * both directions rest on the same day arithmetic. Divisions round down, which keeps moments
 * before 1970 correct.
 */
#include "utils/timestamp.h"

#include <QRegularExpression>

namespace {

constexpr qint64 kUsecPerSec = 1000000;
constexpr qint64 kSecPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
qint64 days_from_civil(qint64 y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last.
    y -= m <= 2;
    // An era is 400 years, always 146097 days. Subtracting 399 first makes the division round down
    // for negative years: -1 gives era -1, not 0.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0. For 1970-01-01 the year is 1969, so era 4, yoe 369, doy
    // 306 and doe 135080; 4 * 146097 + 135080 - 719468 = 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

// The inverse of days_from_civil(), with the same March-based years and eras.
void civil_from_days(qint64 z, int &y, int &m, int &d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. On the last day of an era, doe 146096, this
    // is 145999 / 365 = 399; without the last term it would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 yy = static_cast<qint64>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// C++ division drops towards zero; this one rounds down for negative values too, so -1 / 1000000
// gives -1.
qint64 floor_div(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

Timestamp Timestamp::from_civil(const CivilTime &c)
{
    const qint64 days = days_from_civil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day));
    const qint64 secs = days * kSecPerDay + c.hour * 3600 + c.minute * 60 + c.second;
    return Timestamp{secs * kUsecPerSec + c.microsecond};
}

CivilTime Timestamp::civil() const
{
    // One microsecond before 1970 gives secs -1, days -1 and rem 86399, so 23:59:59.999999 on
    // 1969-12-31; the time fields never turn negative.
    const qint64 secs = floor_div(usec, kUsecPerSec);
    const qint64 days = floor_div(secs, kSecPerDay);
    const qint64 rem = secs - days * kSecPerDay;
    CivilTime c;
    civil_from_days(days, c.year, c.month, c.day);
    c.hour = static_cast<int>(rem / 3600);
    c.minute = static_cast<int>((rem % 3600) / 60);
    c.second = static_cast<int>(rem % 60);
    c.microsecond = static_cast<int>(usec - secs * kUsecPerSec);
    return c;
}

qint64 Timestamp::seconds() const { return floor_div(usec, kUsecPerSec); }

QString Timestamp::to_db_text() const
{
    const CivilTime c = civil();
    return QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
        .arg(c.year, 4, 10, QLatin1Char('0'))
        .arg(c.month, 2, 10, QLatin1Char('0'))
        .arg(c.day, 2, 10, QLatin1Char('0'))
        .arg(c.hour, 2, 10, QLatin1Char('0'))
        .arg(c.minute, 2, 10, QLatin1Char('0'))
        .arg(c.second, 2, 10, QLatin1Char('0'))
        .arg(c.microsecond, 6, 10, QLatin1Char('0'));
}

std::optional<Timestamp> Timestamp::from_db_text(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,6}))?)?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    CivilTime c;
    c.year = m.captured(1).toInt();
    c.month = m.captured(2).toInt();
    c.day = m.captured(3).toInt();
    c.hour = m.captured(4).toInt();
    c.minute = m.captured(5).toInt();
    // The seconds group is optional: "12:30" means 12:30:00.
    c.second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    QString frac = m.captured(7);
    if (!frac.isEmpty()) {
        // The digits are a decimal fraction, so zeros go on the right: "5" becomes 500000
        // microseconds, not 5.
        while (frac.size() < 6)
            frac += QLatin1Char('0');
        c.microsecond = frac.toInt();
    }
    // The pattern checks only the digit counts, so ranges are checked here. Second 60 passes, and
    // from_civil() carries it into the next minute.
    if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31 || c.hour > 23 || c.minute > 59 || c.second > 60)
        return std::nullopt;
    return from_civil(c);
}
