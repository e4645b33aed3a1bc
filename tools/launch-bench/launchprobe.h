#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>

#include <pthread.h>

class MessageGroupsFetcher;

// Watches a launch from inside the process: the lists the fetcher publishes, the
// unanswered queries the reader runs, the process's CPU time and peak memory, and
// how late a timer on the main thread fires (a stalled interface fires it late).
// Made on the main thread; report() may be called from any thread, also while the
// main thread is stalled (a stall still going on counts up to that moment).
class LaunchProbe : public QObject {
    Q_OBJECT
public:
    struct Published {
        double seconds = 0; // since the probe started
        qsizetype groups = 0;
    };
    struct Query {
        double startSeconds = 0;
        double wallSeconds = 0; // negative while it runs
        bool failed = false;
    };
    struct Report {
        double seconds = 0;
        QList<Published> published;
        QList<Query> queries;
        double longestStallSeconds = 0;
        int stallsOver100ms = 0;
        double stalledSeconds = 0; // lateness summed over the stalls of more than 100 ms
        double userSeconds = 0;    // the whole process, since it started
        double systemSeconds = 0;
        double mainThreadSeconds = 0;
        double peakResidentMegabytes = 0;
    };

    // `tick`: how often the main-thread timer should fire.
    explicit LaunchProbe(int tickMilliseconds = 10, QObject* parent = nullptr);

    // Puts a counting reader in the registry in place of the live one; before
    // anything resolves the reader.
    void countQueries();
    void watch(MessageGroupsFetcher* fetcher);

    [[nodiscard]] Report report() const;

private:
    void tick();

    struct Log {
        std::mutex mutex;
        QList<Query> queries;
    };

    QElapsedTimer m_clock;
    QTimer m_timer;
    int m_tick;
    pthread_t m_mainThread;
    mutable std::mutex m_mutex; // what the main thread records
    qint64 m_lastTickNanoseconds = 0;
    double m_longestStall = 0;
    int m_stalls = 0;
    double m_stalled = 0;
    QList<Published> m_published;
    std::shared_ptr<Log> m_log = std::make_shared<Log>();
};
