#include "services/tender.h"

#include "utils/constants.h"
#include "utils/format.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tender {

namespace {

// What floating-point noise can make of a sum or product of amounts around `a` and `b`:
// a few units in the last place of the larger, and never less than a millionth of a unit
// (amounts that nearly cancel keep the noise of the larger terms they came from). A real
// paisa stays above it for every amount below 2^43 (about 8.8e12).
double noise(double a, double b)
{
    const double larger = std::max(std::fabs(a), std::fabs(b));
    const double last_place = std::nextafter(larger, std::numeric_limits<double>::infinity()) - larger;
    return std::max(1e-6, 4.0 * last_place);
}

// a - b, where a difference that is only floating-point noise (33.3 + 33.3 + 38.4 against
// 105) counts as none.
double difference(double a, double b)
{
    const double d = a - b;
    return std::fabs(d) <= noise(a, b) ? 0.0 : d;
}

} // namespace

bool chargeable(double grand_total) { return std::fabs(grand_total) <= kLargestChargeable; } // false for NaN

qint64 total_due(double grand_total)
{
    if (std::isnan(grand_total))
        return 0;
    const double total = std::clamp(grand_total, -kLargestChargeable, kLargestChargeable);
    const double nearest = std::round(total);
    const double due = difference(total, nearest) == 0.0 ? nearest : std::ceil(total);
    return static_cast<qint64>(due);
}

std::optional<double> read_amount(const QString &text)
{
    if (text.isEmpty())
        return 0.0;
    const std::optional<double> value = fmt::parse_decimal(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::optional<Tendered> read_tendered(const QString &cash, const QString &upi, const QString &card)
{
    const std::optional<double> c = read_amount(cash);
    const std::optional<double> u = read_amount(upi);
    const std::optional<double> k = read_amount(card);
    if (!c || !u || !k)
        return std::nullopt;
    return Tendered{*c, *u, *k};
}

StatusLine status_line(qint64 due, const Tendered &tendered, const QString &currency)
{
    const double remaining = difference(static_cast<double>(due), tendered.paid());
    if (remaining > 0)
        return {QStringLiteral("Remaining: %1%2").arg(currency, fmt::whole_units(remaining)),
                QString::fromLatin1(COLORS.btn_danger)};
    if (remaining < 0)
        return {QStringLiteral("Change to Return: %1%2").arg(currency, fmt::whole_units(-remaining)),
                QString::fromLatin1(COLORS.btn_cash)};
    return {QStringLiteral("Fully Paid"), QString::fromLatin1(COLORS.btn_cash)};
}

std::optional<Refusal> check_payment(qint64 due, const std::optional<Tendered> &tendered, const QString &currency)
{
    const QString invalid = QStringLiteral("Invalid Input");
    if (!tendered)
        return Refusal{invalid, QStringLiteral("Please enter valid numeric amounts.")};
    if (tendered->cash < 0 || tendered->upi < 0 || tendered->card < 0)
        return Refusal{invalid, QStringLiteral("Amounts cannot be negative.")};
    const double owed = static_cast<double>(due);
    if (difference(owed, tendered->paid()) > 0)
        return Refusal{QStringLiteral("Incomplete Payment"),
                       QStringLiteral("Total paid is less than the Grand Total (%1%2).").arg(currency, fmt::integer(due))};
    // Change is handed back in notes and coins: it must come out of the cash taken.
    if (difference(tendered->upi + tendered->card, owed) > 0)
        return Refusal{invalid, QStringLiteral("Change can only be given in cash: UPI and card together cannot exceed the total due.")};
    return std::nullopt;
}

Payments settle(qint64 due, const Tendered &tendered)
{
    const double owed = static_cast<double>(due);
    const double change = difference(tendered.paid(), owed);
    // cash - change, written as what is left of the amount due after UPI and card: the same
    // sum without the rounding of the intermediate total (and "0.0 -" keeps a zero positive).
    const double cash = change > 0 ? 0.0 - difference(tendered.upi + tendered.card, owed) : tendered.cash;
    return Payments::of(cash, tendered.upi, tendered.card);
}

} // namespace tender
