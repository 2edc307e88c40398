#pragma once

#include <QString>

class Session;

// When a kitchen card's age turns amber and when red, in minutes since the order was
// paid: the settings `kitchen_warn_minutes` and `kitchen_late_minutes`.
struct KitchenTimes
{
    static constexpr int kDefaultWarnMinutes = 10;
    static constexpr int kDefaultLateMinutes = 20;
    static constexpr int kMostMinutes = 999;

    int warn_minutes = kDefaultWarnMinutes;
    int late_minutes = kDefaultLateMinutes;

    // The stored values; a missing row, or a text that is no whole number from 1 to 999,
    // gives the default.
    static KitchenTimes load(Session &session);
    // Why these times are refused, or empty: red cannot come before amber.
    QString refusal() const;
    // Stores both; written at the session's next commit.
    void save(Session &session) const;
};
