#pragma once

#include "utils/timestamp.h"

#include <QString>

class Session;

// Invoice serials that a tax invoice may carry: at most 16 characters of letters, digits,
// "-" and "/", unique within India's financial year (1 April to 31 March). A serial is
// the prefix, the financial year and a consecutive number: "INV/26-27/000123".
namespace invoice_serial {

inline constexpr int kMaxLength = 16;
inline constexpr int kNumberDigits = 6;

// "26-27" for any day from 1 April 2026 to 31 March 2027.
QString financial_year(const CivilTime &local_day);

// Why `prefix` cannot start a serial (a character other than letters, digits, "-" and
// "/", or too long to leave room for the year and six digits), or an empty text.
QString prefix_refusal(const QString &prefix);

// The serial of the number `number` in `year` ("26-27") with `prefix`.
QString compose(const QString &prefix, const QString &year, qint64 number);

// Takes the next number of the financial year of `local_day` from the store-side counter
// and returns its serial. Runs inside the session's transaction (begun here when none
// is open), so the number belongs to the sale written in it: a rolled-back sale gives its
// number back, and a second till waits for the first one's commit instead of reading the
// same count. Throws DatabaseError.
QString next(Session &session, const QString &prefix, const CivilTime &local_day);

} // namespace invoice_serial
