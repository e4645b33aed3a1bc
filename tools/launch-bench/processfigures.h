#pragma once

#include <QList>
#include <QString>

#include <pthread.h>

class QQuickItem;

// What the probes read of the process they run in, from any thread.
namespace ProcessFigures {

// CPU time of the whole process and of one thread, in seconds.
[[nodiscard]] double processCpuSeconds();
[[nodiscard]] double threadCpuSeconds(pthread_t thread);
// The resident set now, and the most it has been, in megabytes.
[[nodiscard]] double residentMegabytes();
[[nodiscard]] double peakResidentMegabytes();

[[nodiscard]] double median(QList<double> values);
// The item with that objectName under `item` (the item itself included), depth first.
[[nodiscard]] QQuickItem* findItem(QQuickItem* item, const QString& objectName);

} // namespace ProcessFigures
