/*
 * Writes numbers and calendar times as text and parses numbers back. The floating-point writers
 * send NaN and infinities to special() and the rest to std::to_chars, which ignores the locale;
 * shortest() then rearranges the digits it gets. The parsers strip blanks, check the whole text
 * against their own grammar and only then convert. Their QString overloads narrow the text to
 * bytes and hand it to the string_view ones, so the grammar exists once.
 */
#include "utils/format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace fmt {

namespace {

QString to_chars_text(double value, std::chars_format format, int precision)
{
    // Room for the longest fixed text asked for here: a double has up to 309 digits before the
    // point, and a sign, the point and two decimals make 313.
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

QString special(double value)
{
    // NaN has to be tested first: it compares false with 0 and would come out as "inf".
    if (std::isnan(value))
        return QStringLiteral("nan");
    return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
}

} // namespace

QString money(double value)
{
    if (!std::isfinite(value))
        return special(value);
    return to_chars_text(value, std::chars_format::fixed, 2);
}

QString whole_units(double value)
{
    if (!std::isfinite(value))
        return special(value);
    // to_chars rounds the exact binary value, ties to even, like printf("%.0f").
    return to_chars_text(value, std::chars_format::fixed, 0);
}

QString shortest(double value)
{
    if (!std::isfinite(value))
        return special(value);
    // Shortest round-trip digits in scientific form: "d.ddde[+-]x".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string sci(buffer, result.ptr);
    bool negative = false;
    // The sign is set aside so that the digit counts below see digits only; it is put back at the
    // end, also for -0.0.
    if (!sci.empty() && sci[0] == '-') {
        negative = true;
        sci.erase(0, 1);
    }
    const auto epos = sci.find('e');
    std::string mantissa = sci.substr(0, epos);
    // The exponent is that of the first digit: "1.25e+01" gives 1, with the digits "125".
    const int exponent = std::atoi(sci.c_str() + epos + 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;

    std::string out;
    if (exponent >= -4 && exponent < 16) {
        const int point = exponent + 1; // digits before the decimal point
        // The point lies before the first digit, so zeros fill the gap: 0.05 has the digits "5"
        // and point -1, giving "0." + "0" + "5".
        if (point <= 0) {
            out = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
        } else if (point >= static_cast<int>(digits.size())) {
            // The digits end at or before the point: 180 has the digits "18" and point 3, so one
            // zero is added and then ".0". Zero itself becomes "0.0".
            out = digits + std::string(static_cast<size_t>(point) - digits.size(), '0') + ".0";
        } else {
            // The point falls among the digits: "125" with point 2 gives "12.5".
            out = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
        }
    } else {
        // Exponent form, with a point only if more than one digit is left and at least two
        // exponent digits: 1e16 gives "1e+16", 0.00000015 gives "1.5e-07".
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        char exp_text[16];
        std::snprintf(exp_text, sizeof exp_text, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp_text;
    }
    if (negative)
        out.insert(out.begin(), '-');
    return QString::fromLatin1(out.c_str());
}

QString general(double value)
{
    if (!std::isfinite(value))
        return special(value);
    return to_chars_text(value, std::chars_format::general, 6);
}

QString integer(qint64 value) { return QString::number(value); }

namespace {

// A fixed set, where isspace would depend on the locale and must not be given a negative char.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text between optional white space at both ends.
std::string_view without_blanks(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && is_blank(text[begin]))
        ++begin;
    while (end > begin && is_blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The number of digits in a row from pos on; 0 at the end of the text.
size_t digits_at(std::string_view text, size_t pos)
{
    size_t n = 0;
    while (pos + n < text.size() && is_digit(text[pos + n]))
        ++n;
    return n;
}

// Latin-1 keeps every character that the grammars accept; any other becomes '?', which
// no grammar accepts.
QByteArray narrow(const QString &text) { return text.toLatin1(); }

} // namespace

std::optional<double> parse_decimal(std::string_view text)
{
    const std::string_view body = without_blanks(text);
    size_t pos = 0;
    const bool negative = !body.empty() && body[0] == '-';
    if (!body.empty() && (body[0] == '-' || body[0] == '+'))
        ++pos;
    // The conversion starts after the sign, which is applied to the result, so "-0" gives negative
    // zero.
    const size_t number_start = pos;
    const size_t whole = digits_at(body, pos);
    pos += whole;
    size_t fraction = 0;
    if (pos < body.size() && body[pos] == '.') {
        fraction = digits_at(body, pos + 1);
        pos += 1 + fraction;
    }
    // Refuses a lone "." or sign, while "5." and ".5" pass with one digit on one side.
    if (whole + fraction == 0)
        return std::nullopt;
    if (pos < body.size() && (body[pos] == 'e' || body[pos] == 'E')) {
        size_t exp = pos + 1;
        if (exp < body.size() && (body[exp] == '+' || body[exp] == '-'))
            ++exp;
        const size_t exp_digits = digits_at(body, exp);
        // An "e" without digits makes the whole text invalid: "1e+" is not read as 1.
        if (exp_digits == 0)
            return std::nullopt;
        pos = exp + exp_digits;
    }
    // Anything left over is refused, as in "12abc" or "1,5"; words such as "inf" already failed
    // for want of digits.
    if (pos != body.size())
        return std::nullopt;
    // The grammar is checked above; from_chars only converts (it takes no sign "+").
    const char *first = body.data() + number_start;
    const char *last = body.data() + body.size();
    double value = 0.0;
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars refuses overflow and underflow; strtod gives inf or the nearest tiny value.
        const std::string copy(first, last);
        // The copy supplies the terminating NUL that strtod needs and a string_view does not
        // promise.
        value = std::strtod(copy.c_str(), nullptr);
    } else if (result.ec != std::errc() || result.ptr != last) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<double> parse_decimal(const QString &text)
{
    const QByteArray bytes = narrow(text);
    return parse_decimal(std::string_view(bytes.constData(), size_t(bytes.size())));
}

std::optional<qint64> parse_integer(std::string_view text)
{
    const std::string_view body = without_blanks(text);
    size_t pos = (!body.empty() && (body[0] == '-' || body[0] == '+')) ? 1 : 0;
    const size_t digits = digits_at(body, pos);
    // A digit found here also means that body is not empty, which the use of body[0] below relies
    // on.
    if (digits == 0 || pos + digits != body.size())
        return std::nullopt;
    // from_chars takes a "-" but no "+".
    const char *first = body.data() + (body[0] == '+' ? 1 : 0);
    qint64 value = 0;
    // The minus sign is left to from_chars, so the lowest 64-bit value can be read although its
    // positive counterpart does not fit.
    const auto result = std::from_chars(first, body.data() + body.size(), value);
    // With the grammar checked, what can still fail is the range, as for 9223372036854775808.
    if (result.ec != std::errc())
        return std::nullopt;
    return value;
}

std::optional<qint64> parse_integer(const QString &text)
{
    const QByteArray bytes = narrow(text);
    return parse_integer(std::string_view(bytes.constData(), size_t(bytes.size())));
}

QString format_civil(const CivilTime &t, const char *pattern)
{
    static const char *const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char *const kLongMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                                              "August", "September", "October", "November", "December"};
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString out;
    for (const char *p = pattern; *p; ++p) {
        // A "%" at the very end is copied as it stands; taking it as a specifier would move p past
        // the terminator.
        if (*p != '%' || !p[1]) {
            out += QLatin1Char(*p);
            continue;
        }
        ++p;
        // Keeps the name lookup inside the tables: a month outside 1 to 12 gets January's name,
        // though %m still prints the number itself.
        const int month_index = (t.month >= 1 && t.month <= 12) ? t.month - 1 : 0;
        switch (*p) {
        case 'd': out += two(t.day); break;
        case 'm': out += two(t.month); break;
        case 'Y': out += QStringLiteral("%1").arg(t.year, 4, 10, QLatin1Char('0')); break;
        case 'y': out += two(t.year % 100); break;
        case 'H': out += two(t.hour); break;
        // Hours 0 and 12 both show as 12, and 13 shows as 01.
        case 'I': out += two(t.hour % 12 == 0 ? 12 : t.hour % 12); break;
        case 'M': out += two(t.minute); break;
        case 'S': out += two(t.second); break;
        case 'p': out += t.hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"); break;
        case 'b': out += QLatin1String(kShortMonths[month_index]); break;
        case 'B': out += QLatin1String(kLongMonths[month_index]); break;
        case '%': out += QLatin1Char('%'); break;
        // An unknown specifier stays visible, percent sign included: "%Q" gives "%Q".
        default: out += QLatin1Char('%'); out += QLatin1Char(*p); break;
        }
    }
    return out;
}

QString format_timestamp(Timestamp time, const char *pattern) { return format_civil(time.civil(), pattern); }

} // namespace fmt
