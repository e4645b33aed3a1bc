#include "draftrequests.h"

#include "console.h"

#include <QCoroFuture>
#include <QPromise>
#include <QScopeGuard>

struct DraftRequests::Pending {
    QPromise<void> settled;
    Answer answer;
};

QCoro::Task<DraftRequests::Answer> DraftRequests::request(QString sender, QList<Message> messages,
                                                          ConversationStyle style, ChatClient client) {
    Key key{std::move(sender), style, {}, {}};
    for (const Message& message : std::as_const(messages)) {
        std::get<2>(key).append(message.id);
        std::get<3>(key).append(message.attributedBody);
    }
    if (const auto found = m_onTheirWay.find(key); found != m_onTheirWay.end()) {
        const std::shared_ptr<Pending> pending = found->second;
        QFuture<void> settled = pending->settled.future();
        co_await settled;
        co_return Answer(pending->answer);
    }

    const auto pending = std::make_shared<Pending>();
    pending->settled.start();
    m_onTheirWay.emplace(key, pending);
    // Kept for the length of the request: the registry a test installed may be
    // replaced while a request runs.
    const std::shared_ptr<DraftRequests> self = shared_from_this();
    // However this ends, the request serves no one after it, and its waiters go on.
    const auto settle = qScopeGuard([self, key, pending] {
        const auto found = self->m_onTheirWay.find(key);
        if (found != self->m_onTheirWay.end() && found->second == pending)
            self->m_onTheirWay.erase(found);
        pending->settled.finish();
    });
    try {
        auto request = client.generateReplyOptions(std::move(messages), style);
        pending->answer = co_await request;
    } catch (const std::exception& error) {
        printLine(QStringLiteral("Error generating AI response: ") + QString::fromUtf8(error.what()));
    }
    // A copy: QCoro moves from an lvalue handed to co_return, and the waiters read it too.
    co_return Answer(pending->answer);
}
