#pragma once

#include "services/cart.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// The arithmetic of taking a payment: the whole-unit amount due, the amounts the
// operator typed for cash, UPI and card, what the status line says about them, and
// whether they can be accepted.
namespace tender {

// The smallest whole number not below the grand total. A total that differs from a whole
// number only by floating-point noise (1.1 x 100 = 110.00000000000001) counts as that
// number, so the customer is never asked for a unit more than the totals panel shows.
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
