#pragma once

#include "dependencies.h"
#include "fileevents.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

// What tells a stream when a batch is due. Tests install a clock they move by hand
// (registry key `fileEventClock`), to tell one latency from another without waiting.
class FileEventClock {
public:
    virtual ~FileEventClock() = default;
    // Calls `due` on the event loop of `context`'s thread once `seconds` have passed,
    // unless `context` is gone by then.
    virtual void callAfter(double seconds, QObject* context, std::function<void()> due) const = 0;

    // The system's clock, through Qt's timers.
    static std::shared_ptr<const FileEventClock> system();
};

#ifndef Q_MOC_RUN
struct FileEventClockKey {
    using Value = std::shared_ptr<const FileEventClock>;
    static constexpr const char* name = "fileEventClock";
    static Value liveValue() { return FileEventClock::system(); }
};
#endif

// A stream of file-system events over one or more folder trees (inotify). Events
// are gathered for `latency` seconds after the first one of a batch and then
// handed to the change handler in one call, on the event loop of the thread that
// made the stream; events arriving meanwhile join the batch without delaying it. Folders created later inside
// a watched tree are watched too. Destroying the stream ends delivery.
class EventStream : public QObject {
    Q_OBJECT
public:
    using ChangeHandler = std::function<void(const QList<FileEvent>&)>;

    EventStream(QStringList paths, StreamType type, EventStreamCreateFlags flags, quint64 deviceToWatch,
                double latency, ChangeHandler changeHandler);
    ~EventStream() override;

    [[nodiscard]] const QStringList& paths() const { return m_paths; }
    // False when the stream could not be made (no such folder, no watches left).
    [[nodiscard]] bool isRunning() const { return m_fd >= 0; }
    // The flags the stream was made with: the given ones and useCFTypes.
    [[nodiscard]] EventStreamCreateFlags creationFlags() const { return m_flags; }
    // Events read and waiting for their batch to leave.
    [[nodiscard]] qsizetype pendingEventCount() const { return m_pending.size(); }

    // Delivers the pending events now, before returning.
    void flushSync();
    // Delivers the pending events from the event loop, soon.
    void flushAsync();

private:
    void readEvents();
    void deliver();
    void watchTree(const QString& folder);

    QStringList m_paths;
    EventStreamCreateFlags m_flags;
    double m_latency;
    ChangeHandler m_changeHandler;
    int m_fd = -1;
    QHash<int, QString> m_watchedFolders;
    QSocketNotifier* m_notifier = nullptr;
    std::shared_ptr<const FileEventClock> m_clock;
    bool m_batchDue = false;  // the clock will call for the pending batch
    quint64 m_batchCount = 0; // batches delivered; tells a stale call of the clock apart
    QList<FileEvent> m_pending;
};

// Keeps one EventStream alive for as long as it (or a copy) exists.
class Witness {
public:
    Witness(const QStringList& paths, EventStreamCreateFlags flags, double latency,
            EventStream::ChangeHandler changeHandler);
    Witness(const QStringList& paths, StreamType type, EventStreamCreateFlags flags, double latency,
            quint64 deviceToWatch, EventStream::ChangeHandler changeHandler);

    [[nodiscard]] EventStream& stream() const { return *m_stream; }
    void flushSync() { m_stream->flushSync(); }
    void flushAsync() { m_stream->flushAsync(); }

private:
    std::shared_ptr<EventStream> m_stream;
};

// Watches folders and calls one action for every batch of changes.
class FileEventMonitor {
public:
    static constexpr double defaultLatency = 1.0;

    FileEventMonitor(const QStringList& paths, std::function<void()> onChange,
                     double latency = defaultLatency);
    // The stream's handler refers to this object.
    FileEventMonitor(const FileEventMonitor&) = delete;
    FileEventMonitor& operator=(const FileEventMonitor&) = delete;

    // Prints "File system events received" and calls the change action; the batch is not looked at.
    void handleEvents(const QList<FileEvent>& events);

    [[nodiscard]] const std::optional<Witness>& witness() const { return m_witness; }
    // Ends the stream.
    void stop() { m_witness.reset(); }

private:
    std::function<void()> m_onChange;
    std::optional<Witness> m_witness;
};
