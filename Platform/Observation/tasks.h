#pragma once

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>

#include <utility>

// Starts a task nobody awaits, from the event loop of `context`'s thread once the
// current work there has finished (the way a newly created task only runs after
// the code that created it). The task frees itself when it ends; it is not started
// when `context` is gone by then.
template <typename MakeTask> void startTask(QObject* context, MakeTask makeTask) {
    QMetaObject::invokeMethod(
        context, [makeTask = std::move(makeTask)]() mutable { [[maybe_unused]] auto task = makeTask(); },
        Qt::QueuedConnection);
}
