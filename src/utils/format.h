#pragma once

#include "utils/timestamp.h"

#include <QString>

#include <optional>
#include <string_view>

// Number and date texts shown to the operator and written to files. All of them are
// independent of the machine's locale: a point as decimal mark, English month names.
namespace fmt {

// Two decimals, no grouping: 200 -> "200.00", -52.5 -> "-52.50".
QString money(double value);
// Whole units, an exact half going to the even neighbour: 12.5 -> "12", 37.5 -> "38".
QString whole_units(double value);
// The shortest text that reads back as the same double; whole values keep ".0";
// exponent form from 1e16 up and below 1e-4: 180.0, 12.5, 0.3, 1e+16, 1e-05.
QString shortest(double value);
// The general format with six significant digits: 12, 2.5, 0.125, 1.23457e+06.
QString general(double value);
// Whole number in decimal digits.
QString integer(qint64 value);

// A decimal number: optional white space, optional sign, digits with an optional point
// (at least one digit before or after it), optional exponent, optional white space.
// The value may be infinite (1e999); callers that store it decide.
std::optional<double> parse_decimal(const QString &text);
std::optional<double> parse_decimal(std::string_view text); // ASCII or UTF-8 bytes
// A whole number: optional white space, optional sign, digits, optional white space.
// None as well when it does not fit in 64 bits.
std::optional<qint64> parse_integer(const QString &text);
std::optional<qint64> parse_integer(std::string_view text);

// strftime-like formatting with English names whatever the locale. Supports %d %m %Y
// %H %I %M %S %p %b %B %y and %%.
QString format_civil(const CivilTime &time, const char *pattern);
QString format_timestamp(Timestamp time, const char *pattern);

// The two date formats of the order screens and reports.
inline constexpr const char *kOrderDateFormat = "%d %b %Y, %I:%M %p";
inline constexpr const char *kReportDateFormat = "%Y-%m-%d %H:%M";

} // namespace fmt
