#pragma once

#include "services/cart.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// The arithmetic of taking a payment: the whole-unit amount due, the amounts the
// operator typed for cash, UPI and card, what the status line says about them, and
// whether they can be accepted.
namespace tender {

// The largest amount that can be charged in whole units: every whole number up to it is
// held exactly by a double (the amount fields, the sums of the totals) and by the
// whole-number amount due; beyond it a double no longer tells one unit from the next.
inline constexpr double kLargestChargeable = 9007199254740992.0; // 2^53

// Whether a grand total can be charged: a finite number within +-kLargestChargeable.
bool chargeable(double grand_total);

// The smallest whole number not below the grand total. A total that differs from a whole
// number only by floating-point noise (1.1 x 100 = 110.00000000000001) counts as that
// number, so the customer is never asked for a unit more than the totals panel shows;
// a real fraction, however large the total (12345678.01), asks for the next unit.
// A total that is not chargeable() is refused before a payment is taken; here it is
// held to the nearest chargeable bound (0 for NaN) rather than converted out of range.
qint64 total_due(double grand_total);

// One amount field: an empty text is 0; anything that is not a finite decimal number
// gives none.
std::optional<double> read_amount(const QString &text);

struct Tendered
{
    double cash = 0.0;
    double upi = 0.0;
    double card = 0.0;

    double paid() const { return cash + upi + card; }
};

// The three fields together; none when any of them is not a number.
std::optional<Tendered> read_tendered(const QString &cash, const QString &upi, const QString &card);

// The line under the fields: what is still due, the change, or "Fully Paid".
struct StatusLine
{
    QString text;
    QString colour;
};
StatusLine status_line(qint64 due, const Tendered &tendered, const QString &currency);

// Why a confirmation is refused: the warning box's title and text.
struct Refusal
{
    QString title;
    QString text;
};

// The checks of a confirmation, in this order: every field a number, no amount below
// zero, enough paid, and the change coverable from the cash (UPI and card together not
// above the amount due). None when the payment can be taken.
std::optional<Refusal> check_payment(qint64 due, const std::optional<Tendered> &tendered, const QString &currency);

// The payments map of an accepted payment: the change comes off the cash.
Payments settle(qint64 due, const Tendered &tendered);

} // namespace tender
