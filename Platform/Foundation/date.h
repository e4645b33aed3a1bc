#pragma once

#include <QJsonValue>
#include <QString>

#include <compare>
#include <functional>

// An instant: seconds since 2001-01-01 00:00:00 UTC as a double, the way the
// Messages database and the rest of the system count time.
class Date {
public:
    static constexpr double secondsFrom1970To2001 = 978307200.0;

    constexpr Date() = default;
    constexpr explicit Date(double timeIntervalSinceReferenceDate)
        : m_seconds(timeIntervalSinceReferenceDate) {}

    // The clock's time: the system clock unless a ScopedClock is installed.
    static Date now();
    // Midnight of 1 January of year 1 (Julian), the earliest date the system uses.
    static constexpr Date distantPast() { return Date(-63114076800.0); }
    static constexpr Date fromTimeIntervalSince1970(double seconds) {
        return Date(seconds - secondsFrom1970To2001);
    }

    [[nodiscard]] constexpr double timeIntervalSinceReferenceDate() const { return m_seconds; }
    [[nodiscard]] constexpr double timeIntervalSince1970() const { return m_seconds + secondsFrom1970To2001; }
    [[nodiscard]] constexpr double timeIntervalSince(Date other) const { return m_seconds - other.m_seconds; }
    [[nodiscard]] constexpr Date addingTimeInterval(double seconds) const { return Date(m_seconds + seconds); }

    // ISO 8601 in UTC with milliseconds, for logs and test messages.
    [[nodiscard]] QString toString() const;

    // Coded form: the plain number of seconds since 2001.
    [[nodiscard]] QJsonValue toJson() const { return QJsonValue(m_seconds); }

    constexpr auto operator<=>(const Date&) const = default;

private:
    double m_seconds = 0.0;
};

// Replaces the clock for its lifetime, so that tests fix "now".
class ScopedClock {
public:
    explicit ScopedClock(std::function<Date()> now);
    explicit ScopedClock(Date fixed) : ScopedClock([fixed] { return fixed; }) {}
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    std::function<Date()> m_previous;
};
