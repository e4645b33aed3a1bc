#include "messagegroupsfetcher.h"

#include "appsettingkeys.h"
#include "console.h"
#include "homefolder.h"
#include "tasks.h"

#include <QImage>
#include <QPointer>

#include <algorithm>

MessageGroupsFetcher& MessageGroupsFetcher::shared() {
    // Never released: the process keeps its one fetcher until it ends.
    static MessageGroupsFetcher* instance = new MessageGroupsFetcher();
    return *instance;
}

MessageGroupsFetcher::MessageGroupsFetcher(const QString& messagesFolder, double latency)
    : m_messagesFetcher(Dependencies::get<MessagesFetcherKey>()),
      m_defaults(Dependencies::get<DefaultsKey>()) {
    m_fileEventMonitor = std::make_unique<FileEventMonitor>(
        QStringList{expandTilde(messagesFolder)}, [this] { handleFileEvents(); }, latency);
    m_dismissedMessageIDsQueue.sync([this] { loadDismissedMessageIDs(); });
}

MessageGroupsFetcher::~MessageGroupsFetcher() = default;

const QList<Contacts::ContactKey>& MessageGroupsFetcher::contactKeysToFetch() {
    static const QList<Contacts::ContactKey> keys{
        Contacts::ContactKey::givenName, Contacts::ContactKey::familyName, Contacts::ContactKey::phoneNumbers,
        Contacts::ContactKey::emailAddresses, Contacts::ContactKey::imageData};
    return keys;
}

QString MessageGroupsFetcher::fullName(const Contacts::Contact& contact) {
    return (contact.givenName + QLatin1Char(' ') + contact.familyName).trimmed();
}

void MessageGroupsFetcher::setDaysToFetch(std::int64_t days) {
    m_daysToFetch = days;
    Q_EMIT daysToFetchChanged();
}

void MessageGroupsFetcher::setMessageGroups(QList<MessageGroup> groups) {
    m_messageGroups = std::move(groups);
    Q_EMIT messageGroupsChanged();
}

QCoro::Task<void> MessageGroupsFetcher::fetchMessageGroups() {
    const std::int64_t days = m_daysToFetch;
    // The reader may answer after this fetcher is gone; then the answer has nowhere to go.
    const QPointer<MessageGroupsFetcher> self(this);
    QList<Message> messages;
    try {
        auto fetch = m_messagesFetcher.fetchReadUnreplied(days);
        messages = co_await fetch;
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        printLine(QStringLiteral("Error fetching messages: ") + QString::fromUtf8(error.what()));
        setMessageGroups({});
        co_return;
    }
    if (!self)
        co_return;
    setMessageGroups(groupMessages(messages));
}

QList<MessageGroup> MessageGroupsFetcher::groupMessages(const QList<Message>& messages) const {
    QHash<QString, MessageGroup> bySender;
    QList<QString> order;
    for (const Message& message : filterDismissedMessages(messages))
        addMessage(message, bySender, order);

    QList<MessageGroup> groups;
    groups.reserve(order.size());
    for (const QString& sender : order)
        groups.append(bySender.value(sender));
    groups = trimGroupsAfterLastAssociatedMessage(std::move(groups));
    groups.removeIf([](const MessageGroup& group) { return group.messages.isEmpty(); });

    printLine(QStringLiteral("Updated message groups. New count: ") + QString::number(groups.size()));
    return groups;
}

QList<Message> MessageGroupsFetcher::filterDismissedMessages(const QList<Message>& messages) const {
    // One copy for the whole pass: the set only changes on this thread, between fetches.
    const QSet<std::int64_t> dismissed = dismissedMessageIDs();
    QList<Message> kept;
    for (const Message& message : messages) {
        if (!dismissed.contains(message.id))
            kept.append(message);
    }
    return kept;
}

void MessageGroupsFetcher::addMessage(const Message& message, QHash<QString, MessageGroup>& groups,
                                      QList<QString>& order) const {
    // A fresh store per message, as a look-up that always sees the current address book.
    const Contacts::ContactStore store;
    const Contacts::Predicate predicate =
        message.sender.contains(QLatin1Char('@'))
            ? Contacts::Predicate::matchingEmailAddress(message.sender)
            : Contacts::Predicate::matchingPhoneNumber(Contacts::PhoneNumber(message.sender));
    const std::optional<Contacts::Contact> contact = firstContact(store, predicate, contactKeysToFetch());
    if (!contact)
        return;

    const auto existing = groups.find(message.sender);
    if (existing != groups.end()) {
        existing->messages.append(message);
        return;
    }
    groups.insert(message.sender, makeMessageGroup(message.sender, *contact, message));
    order.append(message.sender);
}

std::optional<Contacts::Contact> MessageGroupsFetcher::firstContact(const Contacts::ContactStore& store,
                                                                    const Contacts::Predicate& predicate,
                                                                    const QList<Contacts::ContactKey>& keys) {
    try {
        const QList<Contacts::Contact> contacts = store.unifiedContacts(predicate, keys);
        if (contacts.isEmpty())
            return std::nullopt;
        return contacts.first();
    } catch (const std::exception&) {
        // No access or an unreadable address book: the sender counts as unknown.
        return std::nullopt;
    }
}

MessageGroup MessageGroupsFetcher::makeMessageGroup(const QString& sender, const Contacts::Contact& contact,
                                                    const Message& message) const {
    std::optional<QImage> image;
    if (contact.imageData) {
        QImage decoded;
        if (decoded.loadFromData(*contact.imageData))
            image = std::move(decoded);
    }
    MessageGroup group;
    group.id = QUuid::createUuid();
    group.sender = sender;
    group.messages = {message};
    group.contact = Contact(fullName(contact), sender, std::move(image));
    return group;
}

QList<Message> MessageGroupsFetcher::sortMessagesByDate(const QList<Message>& messages) {
    QList<Message> sorted = messages;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Message& a, const Message& b) { return a.date < b.date; });
    return sorted;
}

QList<MessageGroup> MessageGroupsFetcher::trimGroupsAfterLastAssociatedMessage(QList<MessageGroup> groups) {
    for (MessageGroup& group : groups) {
        const QList<Message> sorted = sortMessagesByDate(group.messages);
        const auto last = std::find_if(sorted.rbegin(), sorted.rend(),
                                       [](const Message& m) { return m.associatedMessageType != 0; });
        if (last == sorted.rend())
            continue;                  // left exactly as added
        const auto from = last.base(); // the element after the associated message
        group.messages = QList<Message>(from, sorted.end());
    }
    return groups;
}

void MessageGroupsFetcher::dismissMessages(const QList<std::int64_t>& messageIDs) {
    m_dismissedMessageIDsQueue.sync([&] { saveDismissedMessageIDs(messageIDs); });
    startTask(this, [this] { return fetchMessageGroups(); });
    for (const MessageGroup& group : groupsContaining(messageIDs))
        m_dismissedGroups.insert(group.sender);
    // One change announcement, also when nothing was added.
    Q_EMIT dismissedGroupsChanged();
}

QList<MessageGroup> MessageGroupsFetcher::groupsContaining(const QList<std::int64_t>& messageIDs) const {
    const QSet<std::int64_t> wanted(messageIDs.begin(), messageIDs.end());
    QList<MessageGroup> result;
    for (const MessageGroup& group : m_messageGroups) {
        if (std::any_of(group.messages.begin(), group.messages.end(),
                        [&](const Message& m) { return wanted.contains(m.id); }))
            result.append(group);
    }
    return result;
}

void MessageGroupsFetcher::handleFileEvents() {
    printLine(QStringLiteral("HiveViewModel: file system events received"));
    startTask(this, [this] { return fetchMessageGroups(); });
}

QSet<std::int64_t> MessageGroupsFetcher::dismissedMessageIDs() const {
    return m_dismissedMessageIDsQueue.sync([this] { return m_dismissedMessageIDs; });
}

void MessageGroupsFetcher::loadDismissedMessageIDs() {
    const QList<std::int64_t> stored = m_defaults->get(SettingKeys::dismissedMessageIDs());
    m_dismissedMessageIDs = QSet<std::int64_t>(stored.begin(), stored.end());
}

void MessageGroupsFetcher::saveDismissedMessageIDs(const QList<std::int64_t>& messageIDs) {
    for (std::int64_t id : messageIDs)
        m_dismissedMessageIDs.insert(id);
    m_defaults->set(QList<std::int64_t>(m_dismissedMessageIDs.begin(), m_dismissedMessageIDs.end()),
                    SettingKeys::dismissedMessageIDs());
}
