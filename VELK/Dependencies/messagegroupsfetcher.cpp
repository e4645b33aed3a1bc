#include "messagegroupsfetcher.h"

#include "appsettingkeys.h"
#include "console.h"
#include "genericdbfetcher.h"
#include "homefolder.h"
#include "tasks.h"
#include "unfinishedwork.h"

#include <QCoroFuture>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <coroutine>
#include <utility>
#include <vector>

// What the fetches share. Callers waiting for a fetch are kept here rather than in
// the fetcher, so that the running fetch can still let them go once the fetcher is gone.
struct MessageGroupsFetcher::Fetching {
    bool running = false;       // a run of fetches is under way (or about to start)
    bool anotherNeeded = false; // asked for during the fetch in progress
    // Callers that the next fetch to start will serve.
    std::vector<std::coroutine_handle<>> waitingForNext;

    static void resume(std::vector<std::coroutine_handle<>> callers) {
        for (const std::coroutine_handle<> caller : callers)
            caller.resume();
    }
};

// Suspends a caller until a fetch that starts after this point has published; starts
// the run of fetches when none is under way.
class MessageGroupsFetcher::NextFetch {
public:
    explicit NextFetch(MessageGroupsFetcher* fetcher) : m_fetcher(fetcher), m_fetching(fetcher->m_fetching) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> caller) {
        m_fetching->waitingForNext.push_back(caller);
        if (m_fetching->running) {
            m_fetching->anotherNeeded = true;
            return;
        }
        m_fetching->running = true;
        // From the event loop: the run may serve this caller at once, which must not
        // happen before this function has returned. A fetcher gone by then lets its
        // callers go without a fetch.
        QTimer::singleShot(0, [fetcher = QPointer<MessageGroupsFetcher>(m_fetcher), fetching = m_fetching] {
            if (fetcher) {
                [[maybe_unused]] auto run = fetcher->runFetches();
                return;
            }
            fetching->running = false;
            Fetching::resume(std::exchange(fetching->waitingForNext, {}));
        });
    }
    void await_resume() const noexcept {}

private:
    MessageGroupsFetcher* m_fetcher;
    std::shared_ptr<Fetching> m_fetching;
};

MessageGroupsFetcher& MessageGroupsFetcher::shared() {
    // Never released: the process keeps its one fetcher until it ends.
    static MessageGroupsFetcher* instance = new MessageGroupsFetcher();
    return *instance;
}

MessageGroupsFetcher::MessageGroupsFetcher(const QString& messagesFolder, double latency, double quietPeriod)
    : m_fetching(std::make_shared<Fetching>()), m_quietPeriod(quietPeriod),
      m_clock(Dependencies::get<FileEventClockKey>()), m_pictures(new ContactPictures(this)),
      m_lookUps(new QThreadPool), m_messagesFetcher(Dependencies::get<MessagesFetcherKey>()),
      m_defaults(Dependencies::get<DefaultsKey>()) {
    m_lookUps->setMaxThreadCount(1);
    m_fileEventMonitor = std::make_unique<FileEventMonitor>(
        QStringList{expandTilde(messagesFolder)}, [this] { handleFileEvents(); }, latency);
    m_dismissedMessageIDsQueue.sync([this] { loadDismissedMessageIDs(); });
    if (const QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { stopLookUps(); });
}

MessageGroupsFetcher::~MessageGroupsFetcher() {
    // A look-up that does not stop in time keeps its pool, which is never deleted;
    // its result goes nowhere.
    if (stopLookUps())
        delete m_lookUps;
}

bool MessageGroupsFetcher::stopLookUps(std::chrono::milliseconds wait) {
    m_stopLookUps.request_stop();
    m_lookUps->clear();
    return m_lookUps->waitForDone(int(wait.count()));
}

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
    co_await NextFetch(this);
}

QCoro::Task<void> MessageGroupsFetcher::runFetches() {
    const std::shared_ptr<Fetching> fetching = m_fetching;
    const QPointer<MessageGroupsFetcher> self(this);
    for (;;) {
        // This fetch serves every caller that came before it starts, with the days as they are now.
        std::vector<std::coroutine_handle<>> served = std::exchange(fetching->waitingForNext, {});
        fetching->anotherNeeded = false;
        const std::int64_t days = m_daysToFetch;
        auto fetch = fetchAndPublish(days);
        co_await fetch;
        // Still running while they resume: a fetch one of them asks for joins this run.
        Fetching::resume(std::move(served));
        if (!self)
            break;
        // The number of days may also have changed without anyone asking for a fetch.
        if (!fetching->anotherNeeded && m_daysToFetch == days)
            break;
    }
    fetching->running = false;
    // Nobody is left waiting unless the fetcher is gone; then they go without a fetch.
    Fetching::resume(std::exchange(fetching->waitingForNext, {}));
}

QCoro::Task<void> MessageGroupsFetcher::fetchAndPublish(std::int64_t days) {
    // The reader may answer after this fetcher is gone; then the answer has nowhere to go.
    const QPointer<MessageGroupsFetcher> self(this);
    const bool isRetry = std::exchange(m_nextIsRetry, false);
    QList<Message> messages;
    try {
        auto fetch = m_messagesFetcher.fetchReadUnreplied(days);
        messages = co_await fetch;
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        ++m_fetchesEnded;
        const QString description = QString::fromUtf8(error.what());
        printLine(QStringLiteral("Error fetching messages: ") + description);
        // A locked or damaged database says nothing about who is waiting: the
        // groups last published stay, and whoever shows errors hears of it.
        Q_EMIT fetchFailed(description);
        // A file that was being written (a copy over it) may be whole by now, and
        // nothing may come to say so. A failed open waits for the file events of a
        // file put back.
        const auto* dbError = dynamic_cast<const DBError*>(&error);
        if (dbError && dbError->fileChanged() && !isRetry)
            retryWhenQuiet();
        co_return;
    }
    if (!self)
        co_return;
    ++m_fetchesEnded;
    auto grouping = groupMessagesWithPictures(std::move(messages));
    std::optional<QList<MessageGroup>> groups = co_await grouping;
    // A stopped look-up knows nobody: the list it would make is no news.
    if (!self || !groups)
        co_return;
    setMessageGroups(std::move(*groups));
}

void MessageGroupsFetcher::retryWhenQuiet() {
    const quint64 armedBy = m_fetchesEnded;
    m_clock->callAfter(m_quietPeriod, this, [this, armedBy] {
        // A fetch that ended since, and so began after the change, tells what the file is now.
        if (m_fetchesEnded != armedBy)
            return;
        m_nextIsRetry = true;
        startTask(this, [this] { return fetchMessageGroups(); });
    });
}

QCoro::Task<std::optional<QList<MessageGroup>>>
MessageGroupsFetcher::groupMessagesWithPictures(QList<Message> messages) {
    const QPointer<MessageGroupsFetcher> self(this);
    // Reading the cards decodes every photo they hold from text: a book of camera
    // photos takes seconds, so it is read off the main thread too (the store is made for any thread).
    QFuture<std::optional<QHash<QString, Sender>>> lookUp =
        QtConcurrent::run(m_lookUps, [messages, stop = m_stopLookUps.get_token()] {
            const UnfinishedWork running;
            std::optional<QHash<QString, Sender>> senders;
            if (stop.stop_requested())
                return senders;
            try {
                senders = lookUpSenders(messages, stop);
            } catch (const Contacts::Stopped&) {
            }
            return senders;
        });
    std::optional<QHash<QString, Sender>> senders = co_await lookUp;
    if (!self || !senders)
        co_return std::nullopt;
    auto decoding = m_pictures->prepare(photos(*senders));
    co_await decoding;
    if (!self)
        co_return std::nullopt;
    // Dismissals made meanwhile count: the messages are filtered only now.
    co_return groupMessages(messages, std::move(*senders));
}

QList<QByteArray> MessageGroupsFetcher::photos(const QHash<QString, Sender>& senders) {
    QList<QByteArray> result;
    for (const Sender& sender : senders) {
        if (sender.contact && sender.contact->imageData)
            result.append(*sender.contact->imageData);
    }
    return result;
}

QList<MessageGroup> MessageGroupsFetcher::groupMessages(const QList<Message>& messages) const {
    return groupMessages(messages, lookUpSenders(filterDismissedMessages(messages)));
}

QList<MessageGroup> MessageGroupsFetcher::groupMessages(const QList<Message>& messages,
                                                        QHash<QString, Sender> senders) const {
    const QList<Message> kept = filterDismissedMessages(messages);
    Pass pass{std::move(senders), {}};
    for (const Message& message : kept)
        addMessage(message, pass);
    // Pictures no group of this pass or the last showed are let go.
    m_pictures->endPass();

    QList<MessageGroup> groups = trimGroupsAfterLastAssociatedMessage(std::move(pass.groups));
    groups.removeIf([](const MessageGroup& group) { return group.messages.isEmpty(); });

    printLine(QStringLiteral("Updated message groups. New count: ") + QString::number(groups.size()));
    return groups;
}

QList<Message> MessageGroupsFetcher::filterDismissedMessages(const QList<Message>& messages) const {
    // One copy of the set for the whole pass: it only changes on this thread, between fetches.
    const QSet<std::int64_t> dismissed = dismissedMessageIDs();
    // Shares the given list until a dismissed message is actually found.
    QList<Message> kept = messages;
    kept.removeIf([&dismissed](const Message& message) { return dismissed.contains(message.id); });
    return kept;
}

QHash<QString, MessageGroupsFetcher::Sender>
MessageGroupsFetcher::lookUpSenders(const QList<Message>& messages, const std::stop_token& stop) {
    // One look-up per sender, all against one look at the address book: a sender's
    // later messages would only repeat the answer for the first, and the book does
    // not change within a pass.
    QHash<QString, Sender> senders;
    QStringList order;
    for (const Message& message : messages) {
        if (senders.contains(message.sender))
            continue;
        senders.insert(message.sender, Sender{});
        order.append(message.sender);
    }
    QList<Contacts::Predicate> predicates;
    predicates.reserve(order.size());
    for (const QString& sender : std::as_const(order)) {
        predicates.append(sender.contains(QLatin1Char('@'))
                              ? Contacts::Predicate::matchingEmailAddress(sender)
                              : Contacts::Predicate::matchingPhoneNumber(Contacts::PhoneNumber(sender)));
    }
    QList<std::optional<Contacts::Contact>> contacts =
        firstContacts(Contacts::ContactStore(), predicates, contactKeysToFetch(), stop);
    for (qsizetype i = 0; i < order.size(); ++i)
        senders[order[i]].contact = std::move(contacts[i]);
    return senders;
}

void MessageGroupsFetcher::addMessage(const Message& message, Pass& pass) const {
    Sender& sender = pass.senders[message.sender];
    // No card: the message is dropped.
    if (!sender.contact)
        return;
    if (sender.group >= 0) {
        // The group keeps the contact made for its first message.
        pass.groups[sender.group].messages.append(message);
        return;
    }
    sender.group = pass.groups.size();
    pass.groups.append(makeMessageGroup(message.sender, *sender.contact, message));
}

QList<std::optional<Contacts::Contact>>
MessageGroupsFetcher::firstContacts(const Contacts::ContactStore& store,
                                    const QList<Contacts::Predicate>& predicates,
                                    const QList<Contacts::ContactKey>& keys, const std::stop_token& stop) {
    QList<std::optional<Contacts::Contact>> result(predicates.size());
    try {
        const QList<QList<Contacts::Contact>> answers = store.unifiedContacts(predicates, keys, stop);
        for (qsizetype i = 0; i < answers.size(); ++i) {
            if (!answers[i].isEmpty())
                result[i] = answers[i].first();
        }
    } catch (const Contacts::Stopped&) {
        throw;
    } catch (const std::exception&) {
        // No access or an unreadable address book: every sender counts as unknown.
    }
    return result;
}

MessageGroup MessageGroupsFetcher::makeMessageGroup(const QString& sender, const Contacts::Contact& contact,
                                                    const Message& message) const {
    std::optional<QImage> image;
    if (contact.imageData)
        image = m_pictures->picture(*contact.imageData);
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
    const auto associated = [](const Message& m) { return m.associatedMessageType != 0; };
    for (MessageGroup& group : groups) {
        // Without an associated message the group stays as it is, and sorting can wait.
        if (std::none_of(group.messages.cbegin(), group.messages.cend(), associated))
            continue;
        const QList<Message> sorted = sortMessagesByDate(group.messages);
        const auto last = std::find_if(sorted.rbegin(), sorted.rend(), associated);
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
