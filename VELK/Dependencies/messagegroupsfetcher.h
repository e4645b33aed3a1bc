#pragma once

#include "addressbookcontact.h"
#include "contactpictures.h"
#include "contactstore.h"
#include "defaultsclient.h"
#include "dependencies.h"
#include "eventstream.h"
#include "messagegroup.h"
#include "messagegroupsfetcherprotocol.h"
#include "messagesfetcher.h"
#include "serialqueue.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>

// The application's one source of waiting conversations: asks the Messages reader
// for the unanswered messages of the last `daysToFetch` days, leaves out what the
// user dismissed, matches each sender to an address-book card, groups the rest by
// sender and publishes the list. Every change in the Messages folder fetches again.
//
// Everything but the reader's query runs on the thread that made the fetcher (the
// main thread). At most one fetch runs at a time: a fetch asked for while one runs
// is served by one more fetch after it, which reads the number of days when it
// starts, so the list published last is always for the current number of days and
// holds every change made before it started.
class MessageGroupsFetcher : public QObject, public MessageGroupsFetcherProtocol {
    Q_OBJECT
public:
    // The one instance of the process, made on first use and never released.
    static MessageGroupsFetcher& shared();

    // How long the Messages folder must have been quiet before a fetch that met the
    // database changing under it is run once more, in seconds.
    static constexpr double defaultQuietPeriod = 2.0;

    // Only shared() (and tests) make fetchers. `messagesFolder` is watched;
    // `latency` is the file-event stream's; `quietPeriod` as above.
    explicit MessageGroupsFetcher(const QString& messagesFolder = QStringLiteral("~/Library/Messages/"),
                                  double latency = FileEventMonitor::defaultLatency,
                                  double quietPeriod = defaultQuietPeriod);
    ~MessageGroupsFetcher() override;

    // The address-book fields every look-up asks for.
    static const QList<Contacts::ContactKey>& contactKeysToFetch();
    // Given name, a blank and family name, trimmed of white space and line breaks.
    static QString fullName(const Contacts::Contact& contact);

    // Published properties: each change signal is emitted on every assignment.
    [[nodiscard]] const QList<MessageGroup>& messageGroups() const override { return m_messageGroups; }
    // Publishes a list; fetches assign every list they make through it.
    void setMessageGroups(QList<MessageGroup> groups);
    [[nodiscard]] std::int64_t daysToFetch() const { return m_daysToFetch; }
    void setDaysToFetch(std::int64_t days);
    // The senders dismissed during this run; it only grows.
    [[nodiscard]] const QSet<QString>& dismissedGroups() const { return m_dismissedGroups; }

    // Fetches, groups and publishes; ends once a fetch that started after the call
    // has ended. Never fails: a reader error is printed and announced through
    // fetchFailed(), and the groups last published stay. A fetch that failed because
    // the database changed while it read is run once more when the folder has been
    // quiet for `quietPeriod`: the change's file events may all have come before it ended.
    QCoro::Task<void> fetchMessageGroups() override;
    [[nodiscard]] QList<MessageGroup> groupMessages(const QList<Message>& messages) const;
    [[nodiscard]] MessageGroup makeMessageGroup(const QString& sender, const Contacts::Contact& contact,
                                                const Message& message) const;
    // Remembers the identifiers across launches, fetches again and records the
    // senders of the current groups that hold any of them.
    void dismissMessages(const QList<std::int64_t>& messageIDs) override;

    // The file-event monitor's action: fetches again.
    void handleFileEvents();
    // A copy of the dismissed identifiers.
    [[nodiscard]] QSet<std::int64_t> dismissedMessageIDs() const;
    [[nodiscard]] const FileEventMonitor* fileEventMonitor() const { return m_fileEventMonitor.get(); }
    // The contacts' pictures, decoded off the main thread before a fetch groups.
    [[nodiscard]] ContactPictures& pictures() const { return *m_pictures; }

    // Stops the address-book look-up under way, which then ends between two files or
    // cards, and waits for it at most `wait`; no look-up runs after it, and no fetch
    // publishes. Called when the application quits: a look-up that ran on would read
    // the caches and settings the process destroys as it ends. True when none runs.
    bool stopLookUps(std::chrono::milliseconds wait = std::chrono::milliseconds(1000));

Q_SIGNALS:
    void messageGroupsChanged();
    void daysToFetchChanged();
    void dismissedGroupsChanged();
    // A fetch failed; `description` is the reader's error as text.
    void fetchFailed(const QString& description);

private:
    struct Fetching;
    class NextFetch;
    // Runs fetches one after the other while callers wait for one.
    QCoro::Task<void> runFetches();
    // One fetch with the given number of days, published unless the fetcher is gone.
    QCoro::Task<void> fetchAndPublish(std::int64_t days);
    // Fetches once more when the folder has been quiet for the quiet period from now,
    // unless a fetch ends before that.
    void retryWhenQuiet();
    void loadDismissedMessageIDs();
    void saveDismissedMessageIDs(const QList<std::int64_t>& messageIDs);
    [[nodiscard]] QList<Message> filterDismissedMessages(const QList<Message>& messages) const;
    // What one grouping pass gathers: for every sender the address book's answer and
    // the place of the sender's group, and the groups in the order of their first messages.
    struct Sender {
        std::optional<Contacts::Contact> contact;
        qsizetype group = -1;
    };
    struct Pass {
        QHash<QString, Sender> senders;
        QList<MessageGroup> groups;
    };
    // Looks up every sender of the messages, each once. Throws Contacts::Stopped when
    // `stop` comes first.
    [[nodiscard]] static QHash<QString, Sender> lookUpSenders(const QList<Message>& messages,
                                                              const std::stop_token& stop = {});
    // The photos of the senders' cards.
    [[nodiscard]] static QList<QByteArray> photos(const QHash<QString, Sender>& senders);
    // groupMessages() with the senders looked up already.
    [[nodiscard]] QList<MessageGroup> groupMessages(const QList<Message>& messages,
                                                    QHash<QString, Sender> senders) const;
    // groupMessages(), with the photos of new cards decoded on the pool first; none
    // when the look-up was stopped.
    [[nodiscard]] QCoro::Task<std::optional<QList<MessageGroup>>>
    groupMessagesWithPictures(QList<Message> messages);
    void addMessage(const Message& message, Pass& pass) const;
    [[nodiscard]] static QList<MessageGroup> trimGroupsAfterLastAssociatedMessage(QList<MessageGroup> groups);
    [[nodiscard]] static QList<Message> sortMessagesByDate(const QList<Message>& messages);
    [[nodiscard]] QList<MessageGroup> groupsContaining(const QList<std::int64_t>& messageIDs) const;
    // The first contact matching each predicate; none for all when the book cannot be
    // read. Throws Contacts::Stopped when `stop` comes first.
    [[nodiscard]] static QList<std::optional<Contacts::Contact>>
    firstContacts(const Contacts::ContactStore& store, const QList<Contacts::Predicate>& predicates,
                  const QList<Contacts::ContactKey>& keys, const std::stop_token& stop);

    QList<MessageGroup> m_messageGroups;
    std::int64_t m_daysToFetch = 3;
    // Shared with the running fetches, which may outlive the fetcher.
    std::shared_ptr<Fetching> m_fetching;
    double m_quietPeriod;
    std::shared_ptr<const FileEventClock> m_clock;
    // Counts the fetches that ended: a wait for a quiet folder is for the one that armed it.
    quint64 m_fetchesEnded = 0;
    // The next fetch to start is the one more after a quiet wait; it is not retried in turn.
    bool m_nextIsRetry = false;
    std::unique_ptr<FileEventMonitor> m_fileEventMonitor;
    mutable SerialQueue m_dismissedMessageIDsQueue{QStringLiteral("com.velk.dismissedMessageIDs")};
    QSet<std::int64_t> m_dismissedMessageIDs;
    QSet<QString> m_dismissedGroups;
    // Decoding is by far the dearest part of a pass, and the same photos come back
    // every fetch: they are decoded once, by their bytes, and kept.
    ContactPictures* m_pictures;
    // The address book is read on a thread of its own, not on the shared pool: the
    // process waits for that pool whole when it ends, and a book of camera photos
    // takes seconds to read; a quit stops the read instead. Not a child: deleting a
    // pool waits for its work.
    QThreadPool* m_lookUps;
    std::stop_source m_stopLookUps;
    MessagesFetcher m_messagesFetcher;
    std::shared_ptr<const DefaultsProtocol> m_defaults;
};

// Registry key `messageGroupsFetcher`: the shared fetcher in every context.
struct MessageGroupsFetcherDependency {
    using Value = MessageGroupsFetcher*;
    static constexpr const char* name = "messageGroupsFetcher";
    static Value liveValue() { return &MessageGroupsFetcher::shared(); }
};
