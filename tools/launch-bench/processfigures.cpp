/*
 * Reads the running process's CPU time, current and peak resident memory from getrusage,
 * per-thread CPU clocks and /proc/self/statm, and also offers a median and a depth-first item
 * search; a reader whose source fails returns 0.
 */
#include "processfigures.h"

#include <QFile>
#include <QQuickItem>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace ProcessFigures {

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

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
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm counts resident pages; e.g. 25600 pages of 4096 bytes give 100 MB.
    return fields.size() < 2 ? 0 : fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes.
    return usage.ru_maxrss / 1024.0;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    // For an even count this takes the upper middle: {1,2,3,4} gives 3; an empty list gives 0.
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

QQuickItem* findItem(QQuickItem* item, const QString& objectName) {
    if (!item)
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    return nullptr;
}

} // namespace ProcessFigures
