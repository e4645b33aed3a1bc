#pragma once

#include "messagegroup.h"

#include <QCoroTask>
#include <QList>

#include <cstdint>

// What a source of waiting conversations offers: the groups it published last, a
// fetch that publishes new ones, and the dismissal of messages. MessageGroupsFetcher
// is the one implementation; callers use it directly.
class MessageGroupsFetcherProtocol {
public:
    virtual ~MessageGroupsFetcherProtocol() = default;

    [[nodiscard]] virtual const QList<MessageGroup>& messageGroups() const = 0;
    virtual QCoro::Task<void> fetchMessageGroups() = 0;
    virtual void dismissMessages(const QList<std::int64_t>& messageIDs) = 0;

protected:
    MessageGroupsFetcherProtocol() = default;
    MessageGroupsFetcherProtocol(const MessageGroupsFetcherProtocol&) = default;
    MessageGroupsFetcherProtocol& operator=(const MessageGroupsFetcherProtocol&) = default;
};
