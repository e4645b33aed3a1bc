#pragma once

#include <QString>

#include <mutex>
#include <utility>

// A serial queue for synchronous work: one block at a time, in the order of arrival,
// on the caller's thread. It guards a piece of state that several threads may reach.
class SerialQueue {
public:
    explicit SerialQueue(QString label) : m_label(std::move(label)) {}

    template <typename Block> auto sync(Block&& block) {
        std::lock_guard lock(m_mutex);
        return std::forward<Block>(block)();
    }

    [[nodiscard]] const QString& label() const { return m_label; }

private:
    QString m_label;
    std::mutex m_mutex;
};
