#pragma once

#include <QString>

#include <string_view>

// Text cells that a spreadsheet would run as a formula (those beginning with =, +, -, @,
// a tab or a carriage return) are written with a leading apostrophe, which spreadsheets
// show as text; reading the file back removes it again. A text that already begins with
// apostrophes before such a character gets one more, so that every text reads back as
// it was written.
namespace formula_guard {

// The text as it goes into the file.
QString guarded(const QString &text);
// The UTF-8 text as read from the file, with one guarding apostrophe taken off. A line
// feed counts as a carriage return here: the reader gives a quoted CR back as one.
std::string_view unguarded(std::string_view text);

} // namespace formula_guard
