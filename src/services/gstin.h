#pragma once

#include <QString>

// The GST identification number of an Indian supplier: 15 characters, the two-digit
// state code, the supplier's PAN (five letters, four digits, a letter), the entity
// number, a fourth character (normally "Z") and a check character over the first 14.
namespace gstin {

// The check character of the first 14 characters (upper case, from 0-9 and A-Z): each
// character's value (0-9, then A=10 … Z=35) is weighted 1, 2, 1, 2 … from the left, each
// product adds its quotient and remainder by 36, and the check is what brings the sum
// to a multiple of 36. Returns a null QChar when a character is outside 0-9 and A-Z.
QChar check_character(const QString &first14);

// Why `text` (surrounding spaces ignored, any case) is not a GSTIN, or an empty text when
// it is one.
QString refusal(const QString &text);

// The state or territory of a two-digit state code ("29" -> "Karnataka"); empty when
// the code names none.
QString state_name(const QString &code);

// The place of supply printed on an invoice: "Karnataka (29)", from a GSTIN's first two
// characters; empty when they name no state.
QString place_of_supply(const QString &gstin);

} // namespace gstin
