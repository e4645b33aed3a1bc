#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

#include <functional>
#include <optional>

#include <pthread.h>

class QCommandLineParser;
class QPointingDevice;
class QQuickItem;

// What the probes share: what they read of the process they run in (from any
// thread), the options the parent hands on to the children, and the wheel they turn.
namespace ProbeSupport {

// CPU time of the whole process and of one thread, in seconds.
[[nodiscard]] double processCpuSeconds();
[[nodiscard]] double threadCpuSeconds(pthread_t thread);
// The resident set now, and the most it has been, in megabytes.
[[nodiscard]] double residentMegabytes();
[[nodiscard]] double peakResidentMegabytes();

[[nodiscard]] double median(QList<double> values);

// Parent: when `option` is set and `valid` takes its value, hands the value to the
// children in the environment variable; false for a value it does not take.
[[nodiscard]] bool passOption(const QCommandLineParser& parser, const QString& option, const char* variable,
                              const std::function<bool(const QString&)>& valid);
// Child: the value the parent handed on in the variable, if any.
[[nodiscard]] std::optional<QString> handedOn(const char* variable);

// Where notches of the mouse wheel go: the middle of an item, in its window.
struct WheelTarget {
    QPointer<QQuickWindow> window;
    const QPointingDevice* device = nullptr;
    QPointF point;

    // Main thread.
    [[nodiscard]] static WheelTarget middleOf(QQuickWindow* window, QQuickItem* item);
    // One notch as the window system hands it to the application: queued behind
    // whatever the main thread is busy with. `nanoseconds` is the clock's time, for
    // the event's timestamp (a list works out the wheel's speed from them).
    void post(QPoint angle, Qt::KeyboardModifiers modifiers, qint64 nanoseconds) const;
};

} // namespace ProbeSupport
