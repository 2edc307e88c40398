/*
 * Reads the system clock in microseconds since its epoch, unless a source is installed; that one
 * source serves the whole process.
 */
#include "utils/clock.h"

#include <chrono>

namespace {
std::function<Timestamp()> &override_source()
{
    // Built on first use, so it is ready even during static initialisation.
    static std::function<Timestamp()> source;
    return source;
}
} // namespace

Timestamp Clock::now_utc()
{
    // An empty function tests false, so clear_override() brings back the system clock.
    if (const auto &source = override_source())
        return source();
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return Timestamp{static_cast<qint64>(us)};
}

void Clock::set_override(std::function<Timestamp()> source) { override_source() = std::move(source); }
void Clock::clear_override() { override_source() = nullptr; }
