#pragma once

#include "date.h"
#include "historyitem.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

// A reader of one web browser's local history: which pages were visited between
// two instants, newest first. Every operation may fail and may be called from
// any thread.
class BrowserFetcher {
public:
    using FetchAll = std::function<QCoro::Task<QList<HistoryItem>>()>;
    using FetchNew = std::function<QCoro::Task<QList<HistoryItem>>(Date since)>;
    using FetchFrom = std::function<QCoro::Task<QList<HistoryItem>>(Date start, Date end)>;

    virtual ~BrowserFetcher() = default;

    // Visits from the distant past until now.
    [[nodiscard]] virtual QCoro::Task<QList<HistoryItem>> fetchAll() const = 0;
    // Visits from `since` (included) until now (excluded).
    [[nodiscard]] virtual QCoro::Task<QList<HistoryItem>> fetchNew(Date since) const = 0;
    // Visits from `start` (included) until `end` (excluded).
    [[nodiscard]] virtual QCoro::Task<QList<HistoryItem>> fetchFrom(Date start, Date end) const = 0;

protected:
    BrowserFetcher() = default;
    BrowserFetcher(const BrowserFetcher&) = default;
    BrowserFetcher& operator=(const BrowserFetcher&) = default;
};

// A record client's process-wide live value: built by its builder on first use,
// exactly once even when first used from several threads at once, then kept for
// the life of the process; assigning replaces it.
template <typename Record> class LiveValue {
public:
    explicit LiveValue(Record (*build)()) : m_build(build) {}

    [[nodiscard]] Record get() {
        ensureBuilt();
        std::lock_guard lock(m_mutex);
        return *m_value;
    }

    void set(Record record) {
        // Assigning counts as a first use: the builder still runs once, then is replaced.
        ensureBuilt();
        std::lock_guard lock(m_mutex);
        m_value = std::move(record);
    }

private:
    void ensureBuilt() {
        std::call_once(m_once, [this] {
            Record built = m_build();
            std::lock_guard lock(m_mutex);
            m_value.emplace(std::move(built));
        });
    }

    Record (*m_build)();
    std::once_flag m_once;
    std::mutex m_mutex;
    std::optional<Record> m_value;
};
