#include "utils/format.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace fmt {

namespace {

QString to_chars_text(double value, std::chars_format format, int precision)
{
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

QString special(double value)
{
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
    if (!sci.empty() && sci[0] == '-') {
        negative = true;
        sci.erase(0, 1);
    }
    const auto epos = sci.find('e');
    std::string mantissa = sci.substr(0, epos);
    const int exponent = std::atoi(sci.c_str() + epos + 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;

    std::string out;
    if (exponent >= -4 && exponent < 16) {
        const int point = exponent + 1; // digits before the decimal point
        if (point <= 0) {
            out = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
        } else if (point >= static_cast<int>(digits.size())) {
            out = digits + std::string(static_cast<size_t>(point) - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
        }
    } else {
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

std::optional<double> parse_decimal(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        "^\\s*([+-]?)((?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QByteArray body = m.captured(2).toLatin1();
    double value = 0.0;
    const auto result = std::from_chars(body.constData(), body.constData() + body.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars refuses overflow; Python-style readers give inf or 0 instead.
        value = std::strtod(body.constData(), nullptr);
    } else if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return m.captured(1) == QLatin1String("-") ? -value : value;
}

std::optional<qint64> parse_integer(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?\\d+)\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = m.captured(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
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
        if (*p != '%' || !p[1]) {
            out += QLatin1Char(*p);
            continue;
        }
        ++p;
        const int month_index = (t.month >= 1 && t.month <= 12) ? t.month - 1 : 0;
        switch (*p) {
        case 'd': out += two(t.day); break;
        case 'm': out += two(t.month); break;
        case 'Y': out += QStringLiteral("%1").arg(t.year, 4, 10, QLatin1Char('0')); break;
        case 'y': out += two(t.year % 100); break;
        case 'H': out += two(t.hour); break;
        case 'I': out += two(t.hour % 12 == 0 ? 12 : t.hour % 12); break;
        case 'M': out += two(t.minute); break;
        case 'S': out += two(t.second); break;
        case 'p': out += t.hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"); break;
        case 'b': out += QLatin1String(kShortMonths[month_index]); break;
        case 'B': out += QLatin1String(kLongMonths[month_index]); break;
        case '%': out += QLatin1Char('%'); break;
        default: out += QLatin1Char('%'); out += QLatin1Char(*p); break;
        }
    }
    return out;
}

QString format_timestamp(Timestamp time, const char *pattern) { return format_civil(time.civil(), pattern); }

} // namespace fmt
