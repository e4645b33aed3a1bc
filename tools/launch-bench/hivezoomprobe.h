#pragma once

#include "probesupport.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTextStream>

#include <atomic>
#include <functional>
#include <optional>

#include <pthread.h>

class HiveViewState;
class QCommandLineParser;

// What zooming the hive out costs. Once the hive run's window is over, the probe
// turns the mouse wheel with Ctrl held over the hive, one notch at a time as a hand
// does, and for each notch reports the zoom it left, the bubbles built, and how long
// until the zoomed grid is drawn (the first frame after the notch was handled) and
// until the window answers input again (an event posted at that frame is handled);
// over all the notches, the CPU and the most resident memory. Then it switches the
// window to the Messages tab and reports the resident memory some seconds later.
//
// The parent asks for it with `--hive-zoom NOTCHES`, which reaches the child through
// the environment; the child reports lines starting with "zoom.", and the parent
// prints them.
class HiveZoomProbe : public QObject {
    Q_OBJECT
public:
    struct Settings {
        int notches = 10;
    };

    // Parent: adds the option; after parsing, hands what was asked to the children.
    static void addOption(QCommandLineParser& parser);
    [[nodiscard]] static bool passOption(const QCommandLineParser& parser);
    // Parent: how much longer than the window the child may take; what it prints.
    [[nodiscard]] static int extraSeconds();
    static void print(const QHash<QString, QString>& figures, QTextStream& out);

    // Child: the settings the parent handed on, if any.
    [[nodiscard]] static std::optional<Settings> requested();
    // Child, made on the main thread: `report` writes one line for the parent;
    // `backToMessages` switches the window to the Messages tab.
    HiveZoomProbe(Settings settings, std::function<void(const QString&, const QString&)> report,
                  std::function<void()> backToMessages, QObject* parent = nullptr);
    // Runs the notches and the switch back, from a thread other than the main one;
    // returns when all is reported.
    void run();

private:
    struct Notch {
        double frameMs = -1;  // to the first frame after the notch; none drawn: negative
        double answerMs = -1; // to the window's answer; none: negative
        double scale = 0;
        int bubbles = 0;
    };

    // Main thread: finds the hive and starts watching it.
    void findHive();
    // Main thread: the notch was handled.
    void handled();
    void answered();
    Notch notch();
    void switchToMessages();
    [[nodiscard]] qint64 now() const { return m_clock.nsecsElapsed(); }

    Settings m_settings;
    std::function<void(const QString&, const QString&)> m_report;
    std::function<void()> m_backToMessages;
    QElapsedTimer m_clock;
    pthread_t m_mainThread;

    // Found on the main thread before the notches.
    std::atomic<bool> m_found{false};
    ProbeSupport::WheelTarget m_wheel;
    QPointer<HiveViewState> m_state;

    // The notch under way, as the main and the render thread see it.
    std::atomic<qint64> m_handledAt{-1};
    std::atomic<qint64> m_freeAt{-1}; // the handler done
    std::atomic<qint64> m_syncedAt{-1};
    std::atomic<qint64> m_drawnAt{-1};
    std::atomic<qint64> m_answeredAt{-1};
    std::atomic<double> m_scale{0};
    std::atomic<int> m_bubbles{0};
    std::atomic<bool> m_switched{false};
    // The reporting thread's own.
    double m_rssMax = 0;
};
