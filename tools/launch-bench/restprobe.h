#pragma once

#include "probesupport.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

#include <pthread.h>

class MessageGroupsFetcher;
class QCommandLineParser;
class QQuickItem;

// What the application costs once it has settled with nobody touching it: over a
// window that starts some seconds after the first list is published, the share of a
// core the process uses, its resident memory and how late a timer on the main thread
// fires, and how many frames it draws; then, for a number of single notches of the mouse wheel over the reply
// list, the time until the list's content moves and until the next frame is drawn.
// It runs under whatever platform the application runs on, so that under a display
// server it counts what drawing costs.
//
// The parent asks for it with `--at-rest AFTER,LENGTH[,NOTCHES]`, which reaches the
// child through the environment; the child reports lines starting with "rest.", and
// the parent prints them.
class RestProbe : public QObject {
    Q_OBJECT
public:
    struct Settings {
        double afterSeconds = 30;  // from the first list to the start of the window
        double lengthSeconds = 30; // the window
        int notches = 0;           // wheel notches after the window, 1.5 s apart
    };

    // Parent: adds the option; after parsing, hands what was asked to the children.
    static void addOption(QCommandLineParser& parser);
    [[nodiscard]] static bool passOption(const QCommandLineParser& parser);
    // Parent: prints what the child reported, if it was asked.
    static void print(const QHash<QString, QString>& figures, QTextStream& out);

    // Child: the settings the parent handed on, if any.
    [[nodiscard]] static std::optional<Settings> requested();
    // Child: `report` writes one line for the parent; called from the probe's own thread.
    RestProbe(Settings settings, std::function<void(const QString&, const QString&)> report,
              QObject* parent = nullptr);
    void watch(MessageGroupsFetcher* fetcher);

private Q_SLOTS:
    void contentMoved();

private:
    struct Stalls {
        double longest = 0;
        int over100ms = 0;
    };

    void tick();
    void measure(qint64 firstListNanoseconds);
    // Main thread: counts the frames every shown window draws from now on.
    void countFrames();
    // Main thread: finds the reply list and the window it is drawn in.
    void findList();
    [[nodiscard]] double seconds() const { return m_clock.nsecsElapsed() / 1e9; }

    Settings m_settings;
    std::function<void(const QString&, const QString&)> m_report;
    QElapsedTimer m_clock;
    QTimer m_timer;
    pthread_t m_mainThread;
    bool m_started = false;

    std::mutex m_mutex; // what the main thread records for the measuring thread
    qint64 m_lastTick = 0;
    Stalls m_stalls;

    // Found on the main thread before the notches.
    std::atomic<bool> m_found{false};
    ProbeSupport::WheelTarget m_wheel;
    QPointer<QQuickItem> m_list;
    std::atomic<int> m_frames{0};
    std::atomic<qint64> m_movedAt{-1};
    std::atomic<qint64> m_drawnAt{-1};
};
