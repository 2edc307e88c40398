/*
 * Builds invoice serials from a prefix, a financial year and a number counted in the database.
 * Taking the next one works out the year, raises that year's counter, reads it back in the same
 * transaction and composes the text. The counter is kept per year and not per prefix, so a prefix
 * changed during the year carries on the same count.
 */
#include "services/invoice_serial.h"

#include "database/db.h"

#include <QRegularExpression>

namespace invoice_serial {

QString financial_year(const CivilTime &local_day)
{
    // January to March still belong to the year that began the April before.
    const int first = local_day.month >= 4 ? local_day.year : local_day.year - 1;
    // The remainder and zero padding keep both halves at two digits, even across a century: 2099
    // gives "99-00".
    const auto two_digits = [](int year) { return QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0')); };
    return two_digits(first) + QLatin1Char('-') + two_digits(first + 1);
}

QString prefix_refusal(const QString &prefix)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9/-]*$"));
    // An empty prefix matches too, and the serial then starts with the year.
    if (!allowed.match(prefix).hasMatch())
        return QStringLiteral("An invoice prefix for serial numbers may hold only letters, digits, \"-\" and \"/\".");
    // The room is 16 - 6 - 6 = 4 characters, so "INV/" just fits.
    const int room = kMaxLength - int(QStringLiteral("26-27/").size()) - kNumberDigits;
    if (prefix.size() > room)
        return QStringLiteral("An invoice prefix for serial numbers may have at most %1 characters, so that a "
                              "serial such as %2 stays within %3 characters.")
            .arg(room)
            .arg(compose(QStringLiteral("INV/"), QStringLiteral("26-27"), 1))
            .arg(kMaxLength);
    return QString();
}

QString compose(const QString &prefix, const QString &year, qint64 number)
{
    // Six digits is a minimum width: 1 becomes 000001, while 1000000 is written with all seven
    // digits.
    return prefix + year + QLatin1Char('/') + QStringLiteral("%1").arg(number, kNumberDigits, 10, QLatin1Char('0'));
}

QString next(Session &session, const QString &prefix, const CivilTime &local_day)
{
    const QString year = financial_year(local_day);
    // One statement both creates the year's counter and counts on: the store holds the
    // row's lock until the sale commits or rolls back.
    session.execute(QStringLiteral("INSERT INTO invoice_counters (financial_year, last_number) VALUES (?, 1) "
                                   "ON CONFLICT (financial_year) DO UPDATE "
                                   "SET last_number = invoice_counters.last_number + 1"),
                    {year});
    // The read must follow the write: the lock taken there keeps another till from changing the
    // count in between.
    const auto rows = session.select_rows(
        QStringLiteral("SELECT last_number FROM invoice_counters WHERE financial_year = ?"), {year});
    if (rows.empty())
        throw DatabaseError("the invoice counter of " + year.toStdString() + " could not be read");
    const QString serial = compose(prefix, year, rows.front().value(0).toLongLong());
    // With a four-character prefix, number 1000000 makes 4 + 6 + 7 = 17 characters and is refused.
    // The counter has already been raised by then, so the caller has to roll back to return the
    // number.
    if (serial.size() > kMaxLength)
        throw DatabaseError("the invoice serials of " + year.toStdString() + " with this prefix are used up: " +
                            serial.toStdString() + " is longer than 16 characters");
    return serial;
}

} // namespace invoice_serial
