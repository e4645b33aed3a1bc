#pragma once

#include "aireplyoption.h"
#include "conversationstyle.h"
#include "messagegroup.h"
#include "messagegroupsfetcher.h"
#include "sortoption.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>

// The model behind the reply list: the fetcher's groups in its own order, the
// drafted reply options per sender, the row whose reply panel is open and the
// style in which replies are drafted. A chosen reply leaves as an "sms:" link.
class ChatViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ChatViewModel is made by the reply list")

    Q_PROPERTY(ConversationStyles::ConversationStyle conversationStyle READ conversationStyle WRITE
                   setConversationStyle NOTIFY conversationStyleChanged)
    Q_PROPERTY(
        QUuid visibleMessageId READ visibleMessageId WRITE setVisibleMessageId NOTIFY visibleMessageIdChanged)

public:
    using ReplyOptionsBySender = QHash<QString, QList<AIReplyOption>>;

    // Subscribes to the fetcher and starts the first load.
    explicit ChatViewModel(QObject* parent = nullptr);

    // Published properties: each change signal is emitted on every assignment.
    [[nodiscard]] const QList<MessageGroup>& messageGroups() const { return m_messageGroups; }
    [[nodiscard]] const QList<MessageGroup>& currentConversation() const { return m_currentConversation; }
    [[nodiscard]] SortOption sortOption() const { return m_sortOption; }
    // The order of the groups, the newest last message first until set; another
    // order sorts the groups held at once.
    void setSortOption(SortOption option);
    [[nodiscard]] const ReplyOptionsBySender& replyOptionsBySender() const { return m_replyOptionsBySender; }

    [[nodiscard]] ConversationStyle conversationStyle() const { return m_conversationStyle; }
    // A different style empties the drafts and drafts again for the open row.
    void setConversationStyle(ConversationStyle style);

    // Whether each new list of the fetcher comes in, as it does from the start. A list
    // being taken down takes none: its rows would show the new groups and ask for
    // drafts again. Following again takes the fetcher's list at once.
    [[nodiscard]] bool followsFetcher() const { return bool(m_fetcherSubscription); }
    void setFollowsFetcher(bool follows);

    // The group whose reply panel is open; null when none is.
    [[nodiscard]] QUuid visibleMessageId() const { return m_visibleMessageId; }
    void setVisibleMessageId(const QUuid& id);

    // One fetch, of the days the fetcher is set to: those the user chose for the list.
    QCoro::Task<void> loadMessages();
    // Empties the drafts and drafts again for the group whose panel is open.
    QCoro::Task<void> refreshVisibleReplyOptions();
    // Asks the chat service for reply options and keeps them under the group's
    // sender; a failure is printed and leaves the drafts as they were. While a
    // request for the sender in the current style is on its way, this waits for
    // that one instead of sending another; so it does while a request of another
    // model (a list shown before) for the same messages in that style is.
    QCoro::Task<void> generateReplyOptions(MessageGroup group);
    // Whether a request for the sender's drafts in the current style is on its way.
    [[nodiscard]] bool isDraftingReplyOptions(const QString& sender) const;
    // Hands the reply to the messaging application as an "sms:" link and tracks it.
    void sendReply(const QString& reply, const QString& sender);
    // Dismisses every message of the group; the fetcher fetches again.
    void dismissGroup(const MessageGroup& group);
    // dismissGroup() for later: bound to the grouping service, not to this model,
    // so it dismisses the group whatever became of the model and its list by then.
    [[nodiscard]] std::function<void()> dismissal(const MessageGroup& group) const;

    // The "sms:" link text for a reply; none when the reply cannot be encoded.
    [[nodiscard]] static std::optional<QString> replyLink(const QString& reply, const QString& sender);

Q_SIGNALS:
    void messageGroupsChanged();
    void conversationStyleChanged();
    void visibleMessageIdChanged();
    void currentConversationChanged();
    void replyOptionsBySenderChanged();

private:
    void setMessageGroups(QList<MessageGroup> groups);
    void setReplyOptionsBySender(ReplyOptionsBySender options);
    [[nodiscard]] QList<MessageGroup> sortGroups(const QList<MessageGroup>& groups) const;

    QList<MessageGroup> m_messageGroups;
    ConversationStyle m_conversationStyle = ConversationStyle::friendly;
    QUuid m_visibleMessageId;
    QList<MessageGroup> m_currentConversation;
    SortOption m_sortOption = SortOption::shortestTime;
    ReplyOptionsBySender m_replyOptionsBySender;
    MessageGroupsFetcher* m_messageGroupsFetcher;
    QMetaObject::Connection m_fetcherSubscription;
    // The requests on their way, by sender and style; each settles once its
    // answer is stored (or has failed).
    std::map<std::pair<QString, ConversationStyle>, std::shared_ptr<QPromise<void>>> m_draftsInFlight;
};
