#pragma once

#include "date.h"
#include "message.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

// The Messages database as the rest of the system sees it: a record of five
// operations, reached through the registry key `messagesFetcher`. The fetches are
// asynchronous tasks that fail with DBError; every closure may be called from any
// thread.
struct MessagesFetcher {
    using Fetch = QCoro::Task<QList<Message>>;

    std::function<Fetch()> _fetchAll;
    std::function<Fetch(Date since)> _fetchNew;
    std::function<Fetch(Date from, Date to)> _fetchFrom;
    std::function<Fetch(std::int64_t days)> _fetchReadUnreplied;
    std::function<void(const QString& id)> _openConversation;

    // Failing defaults: each operation reports "Unimplemented: 'MessagesFetcher.…'";
    // the fetches then fail, openConversation returns.
    MessagesFetcher();
    MessagesFetcher(std::function<Fetch()> fetchAll, std::function<Fetch(Date)> fetchNew,
                    std::function<Fetch(Date, Date)> fetchFrom,
                    std::function<Fetch(std::int64_t)> fetchReadUnreplied,
                    std::function<void(const QString&)> openConversation);

    // One reader of "~/Library/Messages/chat.db" per process, made on first use.
    static MessagesFetcher live();

    // Messages dated in [distant past, now), newest first.
    [[nodiscard]] Fetch fetchAll() const { return _fetchAll(); }
    // Messages dated in [since, now), newest first.
    [[nodiscard]] Fetch fetchNew(Date since) const { return _fetchNew(since); }
    // Messages dated in [from, to), newest first.
    [[nodiscard]] Fetch fetchFrom(Date from, Date to) const { return _fetchFrom(from, to); }
    // The other person's unanswered messages in one-to-one conversations, dated at
    // or after now minus `days` days, oldest first.
    [[nodiscard]] Fetch fetchReadUnreplied(std::int64_t days) const { return _fetchReadUnreplied(days); }
    // Hands a phone number or other handle to the messaging application.
    void openConversation(const QString& id) const { _openConversation(id); }
};

struct MessagesFetcherKey {
    using Value = MessagesFetcher;
    static constexpr const char* name = "messagesFetcher";
    // The same value in every context.
    static Value liveValue() { return MessagesFetcher::live(); }
};
