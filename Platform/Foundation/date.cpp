/*
 * Supplies the current time, either from a process-wide override that ScopedClock installs and
 * restores under a mutex or else from the system clock, and formats a Date as ISO text.
 */
#include "date.h"

#include <QDateTime>

#include <chrono>
#include <mutex>

namespace {
std::mutex g_clockMutex;
std::function<Date()> g_clock;
} // namespace

Date Date::now() {
    {
        std::lock_guard lock(g_clockMutex);
        if (g_clock)
            return g_clock();
    }
    // system_clock counts from 1970, so the seconds are shifted to the 2001 reference by
    // fromTimeIntervalSince1970.
    const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    return fromTimeIntervalSince1970(std::chrono::duration<double>(since1970).count());
}

QString Date::toString() const {
    const auto ms = static_cast<qint64>(timeIntervalSince1970() * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

ScopedClock::ScopedClock(std::function<Date()> now) {
    std::lock_guard lock(g_clockMutex);
    // Keeping the previous clock lets nested ScopedClocks restore one another when destroyed in
    // reverse order.
    m_previous = std::move(g_clock);
    g_clock = std::move(now);
}

ScopedClock::~ScopedClock() {
    std::lock_guard lock(g_clockMutex);
    g_clock = std::move(m_previous);
}
