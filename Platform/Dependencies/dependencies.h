#pragma once

// moc cannot parse the standard <concepts> header; it needs nothing from here.
#ifndef Q_MOC_RUN

#include <concepts>
#include <mutex>
#include <optional>
#include <utility>

// The dependency registry: a process-wide table from a key to the service it names.
//
// A key is a type that names its value type and supplies the values:
//
//     struct MessagesFetcherKey {
//         using Value = MessagesFetcher;
//         static constexpr const char* name = "messagesFetcher";
//         static Value liveValue();
//         static Value previewValue(); // optional: the live value when absent
//         static Value testValue();    // optional: the live value when absent
//     };
//
// A value is built the first time its key is read, in the context then in force
// (live in the application, test in test executables), and kept: every later read
// yields the same value. Shared services are therefore held as shared pointers or
// as records whose operations capture one shared object. Reads may come from any
// thread.
namespace Dependencies {

enum class Context { Live, Preview, Test };

void setContext(Context context);
[[nodiscard]] Context context();

template <typename Key>
concept DependencyKey = requires {
    typename Key::Value;
    { Key::liveValue() } -> std::convertible_to<typename Key::Value>;
};

namespace detail {

template <DependencyKey Key>
struct Slot {
    static inline std::mutex mutex;
    static inline std::optional<typename Key::Value> value;
};

template <DependencyKey Key>
typename Key::Value build() {
    switch (context()) {
    case Context::Preview:
        if constexpr (requires { Key::previewValue(); })
            return Key::previewValue();
        break;
    case Context::Test:
        if constexpr (requires { Key::testValue(); })
            return Key::testValue();
        break;
    case Context::Live:
        break;
    }
    return Key::liveValue();
}

} // namespace detail

// Reads a key's value, building it on first use.
template <DependencyKey Key>
[[nodiscard]] typename Key::Value get() {
    using S = detail::Slot<Key>;
    std::unique_lock lock(S::mutex);
    if (!S::value) {
        // Built outside the lock, so a value whose construction reads other keys
        // (or this one's sibling) cannot deadlock; the first value stored wins.
        lock.unlock();
        typename Key::Value built = detail::build<Key>();
        lock.lock();
        if (!S::value)
            S::value.emplace(std::move(built));
    }
    return *S::value;
}

// Replaces a key's value.
template <DependencyKey Key>
void set(typename Key::Value value) {
    using S = detail::Slot<Key>;
    std::lock_guard lock(S::mutex);
    S::value = std::move(value);
}

// Forgets a key's value, so the next read builds it again in the context then in force.
template <DependencyKey Key>
void reset() {
    using S = detail::Slot<Key>;
    std::lock_guard lock(S::mutex);
    S::value.reset();
}

// Replaces a key's value for the lifetime of the override (tests); the earlier
// value, or its absence, comes back when the override ends.
template <DependencyKey Key>
class Override {
public:
    explicit Override(typename Key::Value value) {
        using S = detail::Slot<Key>;
        std::lock_guard lock(S::mutex);
        m_previous = std::exchange(S::value, std::move(value));
    }
    ~Override() {
        using S = detail::Slot<Key>;
        std::lock_guard lock(S::mutex);
        S::value = std::move(m_previous);
    }
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

private:
    std::optional<typename Key::Value> m_previous;
};

} // namespace Dependencies

// A member bound to a key: reads the registry each time it is called, so an
// override installed after the owner was made is still seen.
template <Dependencies::DependencyKey Key>
class Dependency {
public:
    [[nodiscard]] typename Key::Value operator()() const { return Dependencies::get<Key>(); }
};

#endif // Q_MOC_RUN
