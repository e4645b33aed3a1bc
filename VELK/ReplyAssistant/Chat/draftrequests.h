#pragma once

#include "aireplyoption.h"
#include "chatclient.h"
#include "conversationstyle.h"
#include "dependencies.h"
#include "message.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

// The draft requests on their way in the process. Every showing of the reply list
// makes a new view model whose rows ask for drafts at once, while the requests of
// the list shown before may still be out: a request for the same sender, style and
// messages serves every list that asks for it, and runs to its end whatever became
// of the list that sent it.
class DraftRequests : public std::enable_shared_from_this<DraftRequests> {
public:
    // The options the service drafted; none when the request failed.
    using Answer = std::optional<QList<AIReplyOption>>;

    // The answer to the request for the sender's messages in the style: the one on
    // its way, or a new one sent through `client`. A failure is printed once per
    // request, not once per caller.
    QCoro::Task<Answer> request(QString sender, QList<Message> messages, ConversationStyle style,
                                ChatClient client);

private:
    struct Pending;
    // The sender, the style, and the messages' identifiers and texts (what is sent).
    using Key = std::tuple<QString, ConversationStyle, QList<std::int64_t>, QStringList>;

    std::map<Key, std::shared_ptr<Pending>> m_onTheirWay;
};

// Registry key `draftRequests`: the process's one set of requests on their way.
struct DraftRequestsKey {
    using Value = std::shared_ptr<DraftRequests>;
    static constexpr const char* name = "draftRequests";
    static Value liveValue() { return std::make_shared<DraftRequests>(); }
};
