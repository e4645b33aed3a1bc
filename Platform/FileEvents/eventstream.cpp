/*
 * Turns inotify reports on folder trees into batches of FileEvent values for a change handler. The
 * constructor watches every folder of each tree, and a socket notifier calls readEvents, which
 * drains the descriptor into a queue. The first queued event asks the clock to call deliver after
 * the latency. Witness shares one stream, and FileEventMonitor owns a Witness whose handler calls
 * one action.
 */
#include "eventstream.h"

#include "console.h"
#include "logger.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

const Logger& logger() {
    static const Logger instance(QStringLiteral("com.velk"), QStringLiteral("EventStream"));
    return instance;
}

// Only folders are watched (IN_ONLYDIR); an entry's events arrive on its folder's watch, with the
// entry's name.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MODIFY | IN_CLOSE_WRITE |
                                IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR;

// An overflow replaces every other flag and tells the caller to rescan. Otherwise IN_ISDIR marks a
// folder, and any other path is asked whether it is a symlink, so a path already removed reports
// as a file.
FileEventFlags flagsFor(uint32_t mask, const QString& path) {
    FileEventFlags flags;
    if (mask & IN_Q_OVERFLOW)
        return FileEventFlags{FileEventFlags::kernelDropped, FileEventFlags::mustScanSubDirs};
    if (mask & IN_CREATE)
        flags |= FileEventFlags::itemCreated;
    if (mask & (IN_DELETE | IN_DELETE_SELF))
        flags |= FileEventFlags::itemRemoved;
    if (mask & (IN_MODIFY | IN_CLOSE_WRITE))
        flags |= FileEventFlags::itemModified;
    if (mask & (IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF))
        flags |= FileEventFlags::itemRenamed;
    if (mask & IN_ATTRIB)
        flags |= FileEventFlags::itemInodeMetaMod;
    if (mask & IN_ISDIR)
        flags |= FileEventFlags::itemIsDir;
    else if (QFileInfo(path).isSymLink())
        flags |= FileEventFlags::itemIsSymlink;
    else
        flags |= FileEventFlags::itemIsFile;
    return flags;
}

class SystemClock final : public FileEventClock {
public:
    void callAfter(double seconds, QObject* context, std::function<void()> due) const override {
        QTimer::singleShot(std::max(0, int(seconds * 1000.0)), context, std::move(due));
    }
};

} // namespace

std::shared_ptr<const FileEventClock> FileEventClock::system() {
    static const auto clock = std::make_shared<const SystemClock>();
    return clock;
}

EventStream::EventStream(QStringList paths, StreamType type, EventStreamCreateFlags flags,
                         quint64 deviceToWatch, double latency, ChangeHandler changeHandler)
    : m_paths(std::move(paths)), m_flags(flags | EventStreamCreateFlags::useCFTypes), m_latency(latency),
      m_changeHandler(std::move(changeHandler)), m_clock(Dependencies::get<FileEventClockKey>()) {
    // inotify watches paths, not devices: a disk-based stream watches the same trees.
    Q_UNUSED(type);
    Q_UNUSED(deviceToWatch);

    // Non-blocking, so readEvents can read until the queue is empty; on failure m_fd stays
    // negative and isRunning is false.
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        logger().error("Unable to create a file event stream: %{public}s",
                       QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    for (const QString& path : m_paths) {
        if (!QFileInfo(path).isDir()) {
            logger().error("Unable to watch %{public}s: no such folder", path);
            continue;
        }
        watchTree(path);
    }
    // No watch took hold, so the descriptor is closed, isRunning reports false and no notifier is
    // made.
    if (m_watchedFolders.isEmpty()) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }

    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EventStream::readEvents);
}

EventStream::~EventStream() {
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (m_fd >= 0)
        ::close(m_fd);
}

// Watches `folder` and every folder below it, hidden ones included, without following symlinks; a
// failed watch is logged and its folder then reports nothing.
void EventStream::watchTree(const QString& folder) {
    const auto addWatch = [this](const QString& path) {
        const int wd = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), kWatchMask);
        if (wd < 0) {
            logger().error("Unable to watch %{public}s: %{public}s", path,
                           QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_watchedFolders.insert(wd, path);
    };
    addWatch(folder);
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        addWatch(it.next());
}

void EventStream::readEvents() {
    alignas(inotify_event) char buffer[16 * 1024];
    bool gotAny = false;
    // Reads until the non-blocking descriptor runs dry, so one notification empties the kernel
    // queue.
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // Each record is the header plus `len` name bytes: with a header of h bytes and len
            // 16, the offset moves on by h + 16.
            offset += ssize_t(sizeof(inotify_event) + event->len);
            // The watch went with its folder or was removed, so its entry is forgotten and nothing
            // is queued.
            if (event->mask & IN_IGNORED) {
                m_watchedFolders.remove(event->wd);
                continue;
            }
            // A descriptor that is not in the table, such as an overflow report's, falls back to
            // the first given path.
            QString path = m_watchedFolders.value(event->wd, m_paths.value(0));
            if (event->len > 0)
                path = QDir(path).filePath(QFile::decodeName(event->name));
            m_pending.append(FileEvent{path, flagsFor(event->mask, path)});
            gotAny = true;
            // A folder made in a tree or moved into one is watched with its subtree, so its later
            // changes are reported.
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)))
                watchTree(path);
        }
    }
    // A batch leaves `latency` seconds after its first event: later events join it
    // without putting it off, so that a steady stream of changes still gets batches.
    if (gotAny && !m_batchDue) {
        m_batchDue = true;
        m_clock->callAfter(m_latency, this, [this, batch = m_batchCount] {
            if (batch == m_batchCount)
                deliver();
        });
    }
}

void EventStream::deliver() {
    // Reset even when nothing is pending, so the next event starts a new batch.
    m_batchDue = false;
    ++m_batchCount;
    if (m_pending.isEmpty())
        return;
    // The queue starts over before the handler runs, so events read during the call form the next
    // batch.
    const QList<FileEvent> batch = std::exchange(m_pending, {});
    m_changeHandler(batch);
}

void EventStream::flushSync() {
    if (m_fd < 0)
        return;
    // Reads first, so events the notifier has not yet signalled go out in this batch too.
    readEvents();
    deliver();
}

void EventStream::flushAsync() {
    QTimer::singleShot(0, this, &EventStream::flushSync);
}

Witness::Witness(const QStringList& paths, EventStreamCreateFlags flags, double latency,
                 EventStream::ChangeHandler changeHandler)
    : Witness(paths, StreamType::hostBased, flags, latency, 0, std::move(changeHandler)) {}

Witness::Witness(const QStringList& paths, StreamType type, EventStreamCreateFlags flags, double latency,
                 quint64 deviceToWatch, EventStream::ChangeHandler changeHandler)
    : m_stream(std::make_shared<EventStream>(paths, type, flags, deviceToWatch, latency,
                                             std::move(changeHandler))) {}

FileEventMonitor::FileEventMonitor(const QStringList& paths, std::function<void()> onChange, double latency)
    : m_onChange(std::move(onChange)) {
    m_witness.emplace(paths, EventStreamCreateFlags::fileEvents, latency,
                      [this](const QList<FileEvent>& events) { handleEvents(events); });
    if (!m_witness->stream().isRunning())
        logger().error("File system events are not available for %{public}s; changes will not be noticed",
                       paths.join(QStringLiteral(", ")));
}

void FileEventMonitor::handleEvents(const QList<FileEvent>& events) {
    Q_UNUSED(events);
    printLine(QStringLiteral("File system events received"));
    m_onChange();
}
