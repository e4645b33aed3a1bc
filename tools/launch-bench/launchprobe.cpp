/*
 * Measures a launch from inside the child. A precise timer on the main thread records how late
 * each tick fires, giving the stalls; countQueries() swaps the messages reader in Dependencies for
 * one that logs each read-unreplied query's start, wall time and failure. watch() records each
 * publication of message groups with its count. report() takes all of it under the two mutexes,
 * adds a stall still under way and the process and main-thread CPU and peak memory. The query log
 * sits behind a shared pointer so fetches still running keep it alive.
 */
#include "launchprobe.h"

#include "dependencies.h"
#include "messagegroupsfetcher.h"
#include "messagesfetcher.h"
#include "probesupport.h"

#include <sys/resource.h>

#include <algorithm>

namespace {

double seconds(const timeval& time) {
    // Example: 2 s and 500000 µs give 2.5.
    return time.tv_sec + time.tv_usec / 1e6;
}

// Free coroutine: the frame keeps the parameters alive while the reader runs.
QCoro::Task<QList<Message>> countedFetch(MessagesFetcher reader, std::int64_t days,
                                         std::shared_ptr<QElapsedTimer> clock, qsizetype index,
                                         std::function<void(qsizetype, double, bool)> done) {
    // The wall time includes any wait of the coroutine; failure is reported and the exception
    // rethrown to the caller.
    const qint64 start = clock->nsecsElapsed();
    try {
        auto fetch = reader.fetchReadUnreplied(days);
        QList<Message> messages = co_await fetch;
        done(index, (clock->nsecsElapsed() - start) / 1e9, false);
        co_return messages;
    } catch (...) {
        done(index, (clock->nsecsElapsed() - start) / 1e9, true);
        throw;
    }
}

} // namespace

LaunchProbe::LaunchProbe(int tickMilliseconds, QObject* parent)
    : QObject(parent), m_tick(tickMilliseconds), m_mainThread(pthread_self()) {
    m_clock.start();
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(m_tick);
    connect(&m_timer, &QTimer::timeout, this, &LaunchProbe::tick);
    m_timer.start();
}

void LaunchProbe::tick() {
    std::lock_guard lock(m_mutex);
    const qint64 now = m_clock.nsecsElapsed();
    // Example: tick 10 ms, last one 0.135 s ago, so late is 0.125; over 0.1, it counts as a stall
    // and adds 0.125 to the time stalled.
    const double late = (now - m_lastTickNanoseconds) / 1e9 - m_tick / 1000.0;
    m_lastTickNanoseconds = now;
    m_longestStall = std::max(m_longestStall, late);
    if (late > 0.1) {
        ++m_stalls;
        m_stalled += late;
    }
}

void LaunchProbe::countQueries() {
    MessagesFetcher reader = Dependencies::get<MessagesFetcherKey>();
    MessagesFetcher counted = reader;
    // A copy of the probe clock, same start, shared by every counted fetch.
    const auto clock = std::make_shared<QElapsedTimer>(m_clock);
    const std::shared_ptr<Log> log = m_log;
    counted._fetchReadUnreplied = [reader, clock, log](std::int64_t days) {
        // The entry is appended before the fetch, with wall time -1, so a query never finished
        // still shows up.
        qsizetype index = 0;
        {
            std::lock_guard lock(log->mutex);
            index = log->queries.size();
            log->queries.append(Query{clock->nsecsElapsed() / 1e9, -1, false});
        }
        return countedFetch(reader, days, clock, index, [log](qsizetype i, double wall, bool failed) {
            std::lock_guard lock(log->mutex);
            log->queries[i].wallSeconds = wall;
            log->queries[i].failed = failed;
        });
    };
    // Only readers taken from Dependencies after this call are counted.
    Dependencies::set<MessagesFetcherKey>(counted);
}

void LaunchProbe::watch(MessageGroupsFetcher* fetcher) {
    connect(fetcher, &MessageGroupsFetcher::messageGroupsChanged, this, [this, fetcher] {
        std::lock_guard lock(m_mutex);
        m_published.append(Published{m_clock.nsecsElapsed() / 1e9, fetcher->messageGroups().size()});
    });
}

LaunchProbe::Report LaunchProbe::report() const {
    Report report;
    {
        std::lock_guard lock(m_mutex);
        const qint64 now = m_clock.nsecsElapsed();
        report.seconds = now / 1e9;
        report.published = m_published;
        report.longestStallSeconds = m_longestStall;
        report.stallsOver100ms = m_stalls;
        report.stalledSeconds = m_stalled;
        // A stall still going on.
        const double late = (now - m_lastTickNanoseconds) / 1e9 - m_tick / 1000.0;
        report.longestStallSeconds = std::max(report.longestStallSeconds, late);
        if (late > 0.1) {
            ++report.stallsOver100ms;
            report.stalledSeconds += late;
        }
    }
    {
        std::lock_guard lock(m_log->mutex);
        report.queries = m_log->queries;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    report.userSeconds = seconds(usage.ru_utime);
    report.systemSeconds = seconds(usage.ru_stime);
    // ru_maxrss is in kilobytes on Linux, so 204800 becomes 200 MB.
    report.peakResidentMegabytes = usage.ru_maxrss / 1024.0;
    report.mainThreadSeconds = ProbeSupport::threadCpuSeconds(m_mainThread);
    return report;
}
