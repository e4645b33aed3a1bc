#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The stream of a settings key's values: a subscriber receives the current value at
// once, then each new value stored under the key, on the thread of its context
// object; a value equal to the one delivered just before is not delivered again.
//
// A callback stream rather than a coroutine generator: its consumers are main-thread
// objects that hold their subscriptions as connections (ended by disconnecting, or
// with the context), and a subscriber must have the current value before the
// subscribing call returns, which a generator cannot promise.
template <typename T> class DefaultsUpdates {
public:
    using Value = T;
    using Receiver = std::function<void(const T&)>;
    // Delivers the current value to the receiver at once, then every later value, for
    // as long as the returned connection and the context live.
    using Source = std::function<QMetaObject::Connection(QObject* context, Receiver receiver)>;

    explicit DefaultsUpdates(Source source) : m_source(std::move(source)) {}

    QMetaObject::Connection subscribe(QObject* context, Receiver onValue) const {
        auto last = std::make_shared<std::optional<T>>();
        return m_source(context, [last, onValue = std::move(onValue)](const T& value) {
            if (*last && **last == value)
                return;
            *last = value;
            onValue(value);
        });
    }

private:
    Source m_source;
};
