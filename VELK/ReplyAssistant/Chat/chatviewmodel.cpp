#include "chatviewmodel.h"

#include "chatclient.h"
#include "console.h"
#include "draftrequests.h"
#include "messagegroupsorter.h"
#include "mixpanelclient.h"
#include "observation.h"
#include "tasks.h"
#include "workspace.h"

#include <QCoroFuture>
#include <QPointer>
#include <QScopeGuard>
#include <QUrl>

namespace {

// Characters a URL query may hold as they are, less the ones that would end the
// body or change its meaning ("&" starts another field, "+" reads as a space,
// "?" starts the query of a link that has none): a reply reaches the messaging
// application whole, whatever it says.
const QByteArray bodyCharactersKeptAsTheyAre = QByteArrayLiteral("!$'()*,-./:;=@_~");

} // namespace

ChatViewModel::ChatViewModel(QObject* parent)
    : QObject(parent), m_messageGroupsFetcher(Dependencies::get<MessageGroupsFetcherDependency>()) {
    setFollowsFetcher(true);
    startTask(this, [this] { return loadMessages(); });
}

void ChatViewModel::setFollowsFetcher(bool follows) {
    if (follows == followsFetcher())
        return;
    if (!follows) {
        disconnect(m_fetcherSubscription);
        m_fetcherSubscription = {};
        return;
    }
    m_fetcherSubscription =
        subscribe(m_messageGroupsFetcher, &MessageGroupsFetcher::messageGroups,
                  &MessageGroupsFetcher::messageGroupsChanged, this,
                  [this](const QList<MessageGroup>& groups) { setMessageGroups(sortGroups(groups)); });
}

void ChatViewModel::setSortOption(SortOption option) {
    if (option == m_sortOption)
        return;
    m_sortOption = option;
    // Sorted from the fetcher's order, as every later list is, so that ties stay put.
    setMessageGroups(
        sortGroups(followsFetcher() ? m_messageGroupsFetcher->messageGroups() : m_messageGroups));
}

QList<MessageGroup> ChatViewModel::sortGroups(const QList<MessageGroup>& groups) const {
    return MessageGroupSorter::sort(groups, m_sortOption);
}

void ChatViewModel::setMessageGroups(QList<MessageGroup> groups) {
    m_messageGroups = std::move(groups);
    Q_EMIT messageGroupsChanged();
}

void ChatViewModel::setReplyOptionsBySender(ReplyOptionsBySender options) {
    m_replyOptionsBySender = std::move(options);
    Q_EMIT replyOptionsBySenderChanged();
}

void ChatViewModel::setConversationStyle(ConversationStyle style) {
    const ConversationStyle old = m_conversationStyle;
    m_conversationStyle = style;
    Q_EMIT conversationStyleChanged();
    if (style != old)
        startTask(this, [this] { return refreshVisibleReplyOptions(); });
}

void ChatViewModel::setVisibleMessageId(const QUuid& id) {
    m_visibleMessageId = id;
    Q_EMIT visibleMessageIdChanged();
}

QCoro::Task<void> ChatViewModel::loadMessages() {
    const QPointer<ChatViewModel> self(this);
    auto fetch = m_messageGroupsFetcher->fetchMessageGroups();
    co_await fetch;
    if (!self)
        co_return;
    m_currentConversation = m_messageGroups;
    Q_EMIT currentConversationChanged();
}

QCoro::Task<void> ChatViewModel::refreshVisibleReplyOptions() {
    const QPointer<ChatViewModel> self(this);
    setReplyOptionsBySender({});
    const QList<MessageGroup> groups = m_messageGroups;
    for (const MessageGroup& group : groups) {
        if (!self)
            co_return;
        if (m_visibleMessageId.isNull() || group.id != m_visibleMessageId)
            continue;
        auto request = generateReplyOptions(group);
        co_await request;
    }
}

QCoro::Task<void> ChatViewModel::generateReplyOptions(MessageGroup group) {
    const QPointer<ChatViewModel> self(this);
    const std::pair<QString, ConversationStyle> drafts{group.sender, m_conversationStyle};
    // Every new list rebuilds the rows, and each row without drafts asks again
    // while the first answer is still on its way: it waits for that answer
    // rather than paying for the same request again.
    if (const auto found = m_draftsInFlight.find(drafts); found != m_draftsInFlight.end()) {
        QFuture<void> settled = found->second->future();
        co_await settled;
        co_return;
    }
    const auto inFlight = std::make_shared<QPromise<void>>();
    inFlight->start();
    m_draftsInFlight.emplace(drafts, inFlight);
    // However this ends, the waiting callers go on, after the answer is stored.
    const auto settle = qScopeGuard([self, drafts, inFlight] {
        if (self) {
            const auto found = self->m_draftsInFlight.find(drafts);
            if (found != self->m_draftsInFlight.end() && found->second == inFlight)
                self->m_draftsInFlight.erase(found);
        }
        inFlight->finish();
    });

    // A list shown again asks for what the list before may still be waiting for.
    const std::shared_ptr<DraftRequests> requests = Dependencies::get<DraftRequestsKey>();
    auto request =
        requests->request(group.sender, group.messages, drafts.second, Dependencies::get<ChatClientKey>());
    const DraftRequests::Answer options = co_await request;
    // A failure was printed by the request; the answer of a list that is gone has
    // nowhere to go.
    if (!options || !self)
        co_return;
    ReplyOptionsBySender cache = m_replyOptionsBySender;
    cache.insert(group.sender, *options);
    setReplyOptionsBySender(std::move(cache));
}

bool ChatViewModel::isDraftingReplyOptions(const QString& sender) const {
    return m_draftsInFlight.contains({sender, m_conversationStyle});
}

std::optional<QString> ChatViewModel::replyLink(const QString& reply, const QString& sender) {
    // Text with a lone surrogate has no UTF-8 form to escape.
    if (!reply.isValidUtf16())
        return std::nullopt;
    const QByteArray body = reply.toUtf8().toPercentEncoding(bodyCharactersKeptAsTheyAre);
    return QStringLiteral("sms:") + sender + QStringLiteral("&body=") + QString::fromLatin1(body);
}

void ChatViewModel::sendReply(const QString& reply, const QString& sender) {
    const std::optional<QString> link = replyLink(reply, sender);
    if (!link) {
        printLine(QStringLiteral("Error encoding reply"));
        return;
    }
    const QUrl url(*link, QUrl::StrictMode);
    if (url.isValid())
        Dependencies::get<WorkspaceKey>()->open(url);
    Dependencies::get<MixpanelKey>().track(
        QStringLiteral("Send Message"),
        Analytics::Properties{{QStringLiteral("sender"), QStringLiteral("AI")},
                              {QStringLiteral("type"), QStringLiteral("deeplink")}});
}

void ChatViewModel::dismissGroup(const MessageGroup& group) {
    dismissal(group)();
}

std::function<void()> ChatViewModel::dismissal(const MessageGroup& group) const {
    QList<std::int64_t> ids;
    ids.reserve(group.messages.size());
    for (const Message& message : group.messages)
        ids.append(message.id);
    // The process's one fetcher outlives every list; only a test's may be gone.
    const QPointer<MessageGroupsFetcher> fetcher(m_messageGroupsFetcher);
    return [fetcher, ids] {
        if (fetcher)
            fetcher->dismissMessages(ids);
    };
}
