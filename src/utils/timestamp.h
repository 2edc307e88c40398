#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Broken-down calendar time, without any zone.
struct CivilTime
{
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;
};

// A moment as stored in DATETIME columns: microseconds since 1970-01-01 00:00 UTC,
// without a zone mark. It is never converted to local time.
struct Timestamp
{
    qint64 usec = 0;

    static Timestamp from_civil(const CivilTime &c);
    CivilTime civil() const;

    // "YYYY-MM-DD HH:MM:SS.ffffff", six digits of microseconds.
    QString to_db_text() const;
    // Accepts the stored form, with a fraction of 1 to 6 digits or none at all.
    static std::optional<Timestamp> from_db_text(const QString &text);

    qint64 seconds() const; // whole seconds since 1970, fraction dropped (floor)

    friend bool operator==(Timestamp a, Timestamp b) { return a.usec == b.usec; }
    friend bool operator!=(Timestamp a, Timestamp b) { return a.usec != b.usec; }
    friend bool operator<(Timestamp a, Timestamp b) { return a.usec < b.usec; }
};
