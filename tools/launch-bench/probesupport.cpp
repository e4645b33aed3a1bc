/*
 * Reads the running process's CPU time and memory, carries command-line values from the parent to
 * the children through environment variables, and posts mouse-wheel notches at a point in a
 * window; the probes use these from their own threads or the main thread.
 */
#include "probesupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QPointingDevice>
#include <QQuickItem>
#include <QWheelEvent>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace ProbeSupport {

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// Yields 0 when the thread's clock cannot be obtained or read.
double threadCpuSeconds(pthread_t thread) {
    clockid_t clock{};
    timespec time{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &time) != 0)
        return 0;
    return time.tv_sec + time.tv_nsec / 1e9;
}

double residentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second field of statm is the resident page count: 2560 pages of 4096 bytes give 10 MB. A
    // missing file or short line yields 0.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() < 2 ? 0 : fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is taken as kilobytes here.
    return usage.ru_maxrss / 1024.0;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    // Sorts its own copy; with an even count the upper middle is taken, so {1,2,3,4} gives 3, and
    // an empty list gives 0.
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

bool passOption(const QCommandLineParser& parser, const QString& option, const char* variable,
                const std::function<bool(const QString&)>& valid) {
    if (!parser.isSet(option))
        return true;
    const QString value = parser.value(option);
    if (!valid(value))
        return false;
    // Children started later from this process's environment inherit the variable.
    qputenv(variable, value.toUtf8());
    return true;
}

std::optional<QString> handedOn(const char* variable) {
    if (!qEnvironmentVariableIsSet(variable))
        return std::nullopt;
    return qEnvironmentVariable(variable);
}

WheelTarget WheelTarget::middleOf(QQuickWindow* window, QQuickItem* item) {
    return {window, QPointingDevice::primaryPointingDevice(),
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2))};
}

void WheelTarget::post(QPoint angle, Qt::KeyboardModifiers modifiers, qint64 nanoseconds) const {
    // A window that has since been destroyed gets no event.
    if (!window)
        return;
    auto* wheel = new QWheelEvent(point, point, QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                                  false, Qt::MouseEventNotSynthesized, device);
    // Nanoseconds become milliseconds plus one, so 0 ns stamps 1.
    wheel->setTimestamp(ulong(nanoseconds / 1000000) + 1);
    QCoreApplication::postEvent(window.data(), wheel);
}

} // namespace ProbeSupport
