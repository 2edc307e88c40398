#pragma once

#include "utils/timestamp.h"

#include <QString>

// The machine's local wall-clock time, for the one place that shows it: the header clock
// of the main window. Stored times stay in UTC and are never converted with this.

// The local calendar time of a moment, in the machine's time zone.
CivilTime to_local_civil(Timestamp utc);

namespace fmt {
// Day, short English month name, year, two blanks, 12-hour clock: "20 Dec 2026  07:45 PM".
inline constexpr const char *kHeaderClockFormat = "%d %b %Y  %I:%M %p";
} // namespace fmt

// The header clock's text for a moment, in local time.
QString header_clock_text(Timestamp utc);

// Milliseconds from the moment to the start of the next local minute, 1 to 60000, so that
// a clock can change its text when the minute does.
int msecs_to_next_minute(Timestamp utc);
