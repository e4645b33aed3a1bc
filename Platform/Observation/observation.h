#pragma once

#include <QObject>

#include <functional>
#include <utility>

// Observable objects publish each property as a Q_PROPERTY whose NOTIFY signal
// is emitted on every assignment, equal value or not. A subscriber that needs the
// current value at once (as most view models do) subscribes through this helper:
// the callback runs immediately with the current value, then after every change.
//
//     subscribe(fetcher, &MessageGroupsFetcher::messageGroups,
//               &MessageGroupsFetcher::messageGroupsChanged, this,
//               [this](const QList<MessageGroup>& groups) { ... });
//
// The connection belongs to `context` (the subscriber) and ends with it.
template <typename Source, typename Getter, typename Signal, typename Callback>
QMetaObject::Connection subscribe(Source* source, Getter getter, Signal signal, QObject* context,
                                  Callback callback) {
    std::invoke(callback, std::invoke(getter, source));
    return QObject::connect(source, signal, context, [source, getter, callback]() {
        std::invoke(callback, std::invoke(getter, source));
    });
}
