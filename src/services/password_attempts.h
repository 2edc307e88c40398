#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// The wrong administrator passwords of this run. The first kFreeTries wrong ones cost
// nothing; after them each further try waits, twice as long after every wrong one:
// 1 s, 2 s, 4 s ... at most 60 s. The count lasts for the whole process, so closing the
// prompt and opening a new one does not reset it; only the right password does.
class PasswordAttempts
{
public:
    static constexpr int kFreeTries = 3;
    static constexpr qint64 kFirstWaitMs = 1000;
    static constexpr qint64 kLongestWaitMs = 60000;

    // Milliseconds on a clock that never goes back; empty means the system's steady clock.
    // Tests put a clock of their own here so that they need not sleep.
    using MonotonicClock = std::function<qint64()>;

    // The one count of the running program.
    static PasswordAttempts &of_run();

    explicit PasswordAttempts(MonotonicClock clock = {});

    void set_clock(MonotonicClock clock);

    // How long until the next try may be checked; 0 when it may be checked now.
    qint64 wait_ms() const;
    // The wait that follows the given number of wrong tries in a row (0 for the free ones).
    static qint64 wait_after(int failures);

    void record_failure();
    void record_success(); // also what tests use to start from nothing
    int failures() const { return failures_; }

    // What the prompt says while a try must wait: "Too many wrong passwords. The next try
    // is possible in 4 seconds." Seconds are rounded up.
    static QString wait_text(qint64 wait_ms);

private:
    qint64 now() const;

    MonotonicClock clock_;
    int failures_ = 0;
    qint64 next_try_at_ = 0;
};
