#pragma once

#include "utils/timestamp.h"

#include <functional>

// The program's source of the current time. Tests replace it to put two sales into
// the same second or to store orders at chosen moments.
class Clock
{
public:
    Clock() = delete;

    static Timestamp now_utc();
    static void set_override(std::function<Timestamp()> source);
    static void clear_override();
};

// Installs a fixed or scripted clock for the life of the object (tests).
class ScopedClockOverride
{
public:
    explicit ScopedClockOverride(std::function<Timestamp()> source) { Clock::set_override(std::move(source)); }
    ~ScopedClockOverride() { Clock::clear_override(); }
    ScopedClockOverride(const ScopedClockOverride &) = delete;
    ScopedClockOverride &operator=(const ScopedClockOverride &) = delete;
};
