/*
 * Counts wrong passwords in a row and keeps the moment from which the next try is allowed. Nothing
 * here blocks: the caller has to ask wait_ms() before checking a password and report the outcome
 * afterwards.
 */
#include "services/password_attempts.h"

#include <chrono>

PasswordAttempts &PasswordAttempts::of_run()
{
    static PasswordAttempts attempts;
    return attempts;
}

PasswordAttempts::PasswordAttempts(MonotonicClock clock) : clock_(std::move(clock)) {}

void PasswordAttempts::set_clock(MonotonicClock clock)
{
    clock_ = std::move(clock);
}

qint64 PasswordAttempts::now() const
{
    if (clock_)
        return clock_();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 PasswordAttempts::wait_ms() const
{
    if (failures_ < kFreeTries)
        return 0;
    return qMax<qint64>(0, next_try_at_ - now());
}

qint64 PasswordAttempts::wait_after(int failures)
{
    if (failures < kFreeTries)
        return 0;
    qint64 wait = kFirstWaitMs;
    // The third failure gives 1000 ms, the fourth 2000, and the ninth 64000, which is cut to
    // 60000. Stopping at the limit also keeps a large count from overflowing the doubling.
    for (int i = kFreeTries; i < failures && wait < kLongestWaitMs; ++i)
        wait *= 2;
    return qMin(wait, kLongestWaitMs);
}

void PasswordAttempts::record_failure()
{
    ++failures_;
    // Uses the count already raised, so the third failure itself starts the first wait.
    next_try_at_ = now() + wait_after(failures_);
}

void PasswordAttempts::record_success()
{
    failures_ = 0;
    next_try_at_ = 0;
}

QString PasswordAttempts::wait_text(qint64 wait_ms)
{
    // 1 ms left reads as 1 second, never as 0, and 3001 ms as 4.
    const qint64 seconds = (wait_ms + 999) / 1000;
    return QStringLiteral("Too many wrong passwords. The next try is possible in %1 %2.")
        .arg(seconds)
        .arg(seconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds"));
}
