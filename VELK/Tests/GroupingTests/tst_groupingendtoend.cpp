// The grouping service on real files: a Messages database written as the messaging
// app writes it, the live reader over it, an address book of vCards, and the
// file-event stream on the Messages folder.
#include "chatdbbuilder.h"
#include "console.h"
#include "defaultsclient.h"
#include "groupingfixtures.h"
#include "messagegroupsfetcher.h"
#include "messagesextractor.h"
#include "sqlitefilehooks.h"
#include "testfiles.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QUuid>

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace GroupingFixtures;

using TestSupport::fileContents;
using TestSupport::inode;
using TestSupport::overwriteInPlace;
using TestSupport::releaseFifo;

namespace {

const QString kAda = QStringLiteral("+15555550100");
const QString kBob = QStringLiteral("bob@example.com");
const QString kCy = QStringLiteral("+15555550122");
const QString kStranger = QStringLiteral("+15555550999");

constexpr int kBound = 10000;
// Short, so a test does not wait long for a batch; the bounds stay generous.
constexpr double kLatency = 0.1;
// How long the reader waits for the messaging app's lock; a test that holds the
// lock holds it for longer.
constexpr std::chrono::milliseconds kBusyTimeout{200};

Date hoursAgo(double hours) {
    return Date::now().addingTimeInterval(-hours * 3600);
}

// The messaging app: one connection that stays open while the app runs, so the
// database's write-ahead log and shared-memory files exist, and every new message
// arrives as one transaction in the log.
class MessagingApp {
public:
    explicit MessagingApp(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        exec("SELECT COUNT(*) FROM message");
    }
    ~MessagingApp() { sqlite3_close(m_db); }
    MessagingApp(const MessagingApp&) = delete;
    MessagingApp& operator=(const MessagingApp&) = delete;

    // A message from the only other person of a one-to-one chat; answers its row identifier.
    std::int64_t receive(std::int64_t chatID, const QString& text) {
        exec("BEGIN IMMEDIATE");
        const std::int64_t messageID = insert(chatID, text);
        exec("COMMIT");
        return messageID;
    }

    // The same, stopped before the commit: the app holds its write lock until commit().
    std::int64_t beginReceiving(std::int64_t chatID, const QString& text) {
        exec("BEGIN EXCLUSIVE");
        return insert(chatID, text);
    }
    void commit() { exec("COMMIT"); }

private:
    std::int64_t insert(std::int64_t chatID, const QString& text) {
        const std::int64_t handleID =
            single("SELECT handle_id FROM chat_handle_join WHERE chat_id = ?", chatID);
        const QByteArray body = ChatDB::encodeBody(text, ChatDB::BodyFormat::TypedStream);
        const QByteArray guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8();
        const QByteArray utf8 = text.toUtf8();
        const std::int64_t date = ChatDB::nanoseconds(Date::now());
        sqlite3_stmt* insert = prepare("INSERT INTO message (guid, text, handle_id, service, attributedBody, "
                                       "date, date_read, is_from_me, associated_message_type, is_read) "
                                       "VALUES (?, ?, ?, 'iMessage', ?, ?, 0, 0, 0, 0)");
        sqlite3_bind_text(insert, 1, guid.constData(), int(guid.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, handleID);
        sqlite3_bind_blob(insert, 4, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 5, date);
        step(insert);
        const std::int64_t messageID = sqlite3_last_insert_rowid(m_db);
        sqlite3_stmt* join =
            prepare("INSERT INTO chat_message_join (chat_id, message_id, message_date) VALUES (?, ?, ?)");
        sqlite3_bind_int64(join, 1, chatID);
        sqlite3_bind_int64(join, 2, messageID);
        sqlite3_bind_int64(join, 3, date);
        step(join);
        return messageID;
    }

    void exec(const char* sql) {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return statement;
    }
    void step(sqlite3_stmt* statement) {
        const int result = sqlite3_step(statement);
        sqlite3_finalize(statement);
        if (result != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    std::int64_t single(const char* sql, std::int64_t argument) {
        sqlite3_stmt* statement = prepare(sql);
        sqlite3_bind_int64(statement, 1, argument);
        if (sqlite3_step(statement) != SQLITE_ROW) {
            sqlite3_finalize(statement);
            throw std::runtime_error("no such row");
        }
        const std::int64_t value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    }

    sqlite3* m_db = nullptr;
};

// The live reader, counting the unanswered-messages queries it is asked for.
MessagesFetcher countingReader(const QString& path, std::shared_ptr<int> calls) {
    MessagesFetcher reader =
        MessagesExtractor::fetcher(std::make_shared<MessagesExtractor>(path, kBusyTimeout));
    reader._fetchReadUnreplied = [inner = reader._fetchReadUnreplied, calls](std::int64_t days) {
        ++*calls;
        return inner(days);
    };
    return reader;
}

// A home with chat.db and an address book; the messaging app running; a fetcher
// over the live reader watching the home's Messages folder.
struct Fixture {
    // The messaging app keeps its database in write-ahead-log mode; copies and
    // older systems have it in rollback-journal mode, where a writer locks readers out.
    enum class Journal { writeAheadLog, rollback };

    TestSupport::ScopedHome home;
    QString dbPath = home.makePath("Library/Messages") + QStringLiteral("/chat.db");
    std::int64_t adaChat = 0;
    std::optional<MessagingApp> app;
    std::shared_ptr<int> queries = std::make_shared<int>(0);
    std::optional<Dependencies::Override<MessagesFetcherKey>> readerOverride;
    std::unique_ptr<MessageGroupsFetcher> fetcher;

    explicit Fixture(Journal journal = Journal::writeAheadLog, double latency = kLatency) {
        Dependencies::get<DefaultsKey>()->removeAll();
        writeAddressBook(home, card("Ada", "Lovelace", "+1 (555) 555-0100") +
                                   card("Bob", "Byte", QString(), QStringLiteral("Bob@Example.com")) +
                                   card("Cy", "Cipher", kCy));
        {
            ChatDB::Builder db(dbPath);
            adaChat = db.add({.participants = {kAda},
                              .messages = {ChatDB::me(hoursAgo(48), "Lunch tomorrow?"),
                                           ChatDB::them(hoursAgo(1), "Sure"),
                                           ChatDB::them(hoursAgo(0.5), "Where?")}})
                          .chatID;
            db.add({.participants = {kBob},
                    .messages = {ChatDB::me(hoursAgo(72), "The report?"),
                                 ChatDB::them(hoursAgo(2), "Attached")}});
            db.add(
                {.participants = {kStranger},
                 .messages = {ChatDB::me(hoursAgo(24), "Who is this?"), ChatDB::them(hoursAgo(1), "Guess")}});
            // Answered: nothing waits here.
            db.add({.participants = {kCy},
                    .messages = {ChatDB::them(hoursAgo(3), "Ping"), ChatDB::me(hoursAgo(1), "Pong")}});
            if (journal == Journal::rollback)
                db.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        app.emplace(dbPath);
        readerOverride.emplace(countingReader(dbPath, queries));
        fetcher = makeFetcher(latency);
    }

    static std::unique_ptr<MessageGroupsFetcher> makeFetcher(double latency = kLatency) {
        return std::make_unique<MessageGroupsFetcher>(QStringLiteral("~/Library/Messages/"), latency);
    }

    // Another Messages database, as a backup or another computer has it: Ada and Bob
    // were answered there, and Cy waits.
    QString writeOtherDatabase() const {
        const QString path = home.makePath("Other") + QStringLiteral("/chat.db");
        ChatDB::Builder db(path);
        db.add({.participants = {kAda},
                .messages = {ChatDB::them(hoursAgo(1), "Sure"), ChatDB::me(hoursAgo(0.5), "At noon")}});
        db.add({.participants = {kBob},
                .messages = {ChatDB::them(hoursAgo(2), "Attached"), ChatDB::me(hoursAgo(1), "Thanks")}});
        db.add({.participants = {kCy},
                .messages = {ChatDB::me(hoursAgo(5), "Ping?"), ChatDB::them(hoursAgo(4), "Pong!")}});
        return path;
    }

    // Puts a FIFO at the database's name, made beside it and moved in.
    void putFifoInPlace() const {
        const QString fifo = home.filePath("Library/Messages/fifo");
        QCOMPARE(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
        QCOMPARE(std::rename(fifo.toUtf8().constData(), dbPath.toUtf8().constData()), 0);
    }

    std::optional<MessageGroup> groupOf(const QString& sender) const {
        for (const MessageGroup& group : fetcher->messageGroups())
            if (group.sender == sender)
                return group;
        return std::nullopt;
    }
};

QStringList sortedSenders(const QList<MessageGroup>& groups) {
    QStringList result = senders(groups);
    result.sort();
    return result;
}

QStringList texts(const MessageGroup& group) {
    QStringList result;
    for (const Message& message : group.messages)
        result.append(message.attributedBody);
    return result;
}

} // namespace

class GroupingEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneGroupPerMatchedSender() {
        Fixture f;
        TestSupport::await(f.fetcher->fetchMessageGroups());
        // The stranger has no card; Cy was answered.
        QCOMPARE(sortedSenders(f.fetcher->messageGroups()), (QStringList{kAda, kBob}));
        QCOMPARE(texts(*f.groupOf(kAda)), (QStringList{"Sure", "Where?"}));
        QCOMPARE(f.groupOf(kAda)->contact->name, QStringLiteral("Ada Lovelace"));
        QCOMPARE(f.groupOf(kBob)->contact->name, QStringLiteral("Bob Byte"));
        QCOMPARE(f.groupOf(kBob)->contact->phoneNumber, kBob);
    }

    void aNewWaitingMessageIsPublishedAfterItsFileEvents() {
        Fixture f;
        TestSupport::await(f.fetcher->fetchMessageGroups());
        ConsoleCapture console;
        const int queriesBefore = *f.queries;

        const std::int64_t id = f.app->receive(f.adaChat, "Hello?");
        QTRY_VERIFY_WITH_TIMEOUT(f.groupOf(kAda) && ids(*f.groupOf(kAda)).contains(id), kBound);
        QCOMPARE(texts(*f.groupOf(kAda)), (QStringList{"Sure", "Where?", "Hello?"}));
        QVERIFY(console.lines().contains("File system events received"));
        QVERIFY(console.lines().contains("HiveViewModel: file system events received"));
        QVERIFY(*f.queries > queriesBefore);
        QCOMPARE(sortedSenders(f.fetcher->messageGroups()), (QStringList{kAda, kBob}));
    }

    void aWriteInProgressKeepsTheGroupsUntilItIsCommitted() {
        Fixture f(Fixture::Journal::rollback);
        TestSupport::await(f.fetcher->fetchMessageGroups());
        const QList<MessageGroup> before = f.fetcher->messageGroups();
        QCOMPARE(sortedSenders(before), (QStringList{kAda, kBob}));
        ConsoleCapture console;
        QSignalSpy published(f.fetcher.get(), &MessageGroupsFetcher::messageGroupsChanged);

        // The app writes a message and holds its lock for longer than the reader waits;
        // its journal appearing starts a fetch.
        const std::int64_t id = f.app->beginReceiving(f.adaChat, "Hello?");
        QTRY_VERIFY_WITH_TIMEOUT(
            console.lines().contains("Error fetching messages: Can not step statement: database is locked"),
            kBound);
        QCOMPARE(published.count(), 0);
        QCOMPARE(f.fetcher->messageGroups(), before);
        QVERIFY(!console.lines().join('\n').contains("Updated message groups"));

        f.app->commit();
        QTRY_VERIFY_WITH_TIMEOUT(f.groupOf(kAda) && ids(*f.groupOf(kAda)).contains(id), kBound);
        QCOMPARE(texts(*f.groupOf(kAda)), (QStringList{"Sure", "Where?", "Hello?"}));
        QCOMPARE(sortedSenders(f.fetcher->messageGroups()), (QStringList{kAda, kBob}));
    }

    void aDeletedDatabaseKeepsTheGroupsUntilItReturns() {
        Fixture f(Fixture::Journal::rollback);
        TestSupport::await(f.fetcher->fetchMessageGroups());
        const QList<MessageGroup> before = f.fetcher->messageGroups();
        QCOMPARE(sortedSenders(before), (QStringList{kAda, kBob}));
        f.app.reset();
        ConsoleCapture console;
        QSignalSpy published(f.fetcher.get(), &MessageGroupsFetcher::messageGroupsChanged);

        QVERIFY(QFile::remove(f.dbPath));
        QTRY_VERIFY_WITH_TIMEOUT(console.lines().contains("Error fetching messages: Can not open database: "
                                                          "unable to open database file"),
                                 kBound);
        QCOMPARE(published.count(), 0);
        QCOMPARE(f.fetcher->messageGroups(), before);
        QVERIFY(!QFile::exists(f.dbPath));

        // A backup is put back, in which Ada was answered.
        const QString restored = f.home.makePath("Backup") + QStringLiteral("/chat.db");
        {
            ChatDB::Builder db(restored);
            db.add({.participants = {kAda},
                    .messages = {ChatDB::them(hoursAgo(1), "Sure"), ChatDB::me(hoursAgo(0.5), "At noon")}});
            db.add({.participants = {kBob},
                    .messages = {ChatDB::me(hoursAgo(72), "The report?"),
                                 ChatDB::them(hoursAgo(2), "Attached")}});
        }
        QVERIFY(QFile::rename(restored, f.dbPath));
        QTRY_COMPARE_WITH_TIMEOUT(senders(f.fetcher->messageGroups()), QStringList{kBob}, kBound);
    }

    // `cp other/chat.db chat.db` while VELK runs: the same file gets the other
    // database's bytes, and the log and shared-memory files of the old one stay beside it.
    void aDatabaseWrittenOverInPlaceIsFollowed() {
        Fixture f;
        TestSupport::await(f.fetcher->fetchMessageGroups());
        QCOMPARE(sortedSenders(f.fetcher->messageGroups()), (QStringList{kAda, kBob}));
        f.app.reset();
        const QByteArray other = fileContents(f.writeOtherDatabase());
        QVERIFY(QFile::exists(f.dbPath + "-wal"));
        QVERIFY(QFile::exists(f.dbPath + "-shm"));
        const ino_t file = inode(f.dbPath);
        ConsoleCapture console;

        overwriteInPlace(f.dbPath, other);
        QCOMPARE(inode(f.dbPath), file);
        // Only the copy's own file events follow.
        QTRY_COMPARE_WITH_TIMEOUT(senders(f.fetcher->messageGroups()), QStringList{kCy}, kBound);
        QVERIFY(!console.lines().join('\n').contains("Error fetching messages"));
    }

    // The copy is being written while a fetch reads: cut short at first, the whole
    // database a moment later. The fetch fails, and every file event of the copy may
    // have come before it ended; once the folder has been quiet a while the database
    // is read again.
    void aFetchThatMeetsACopyBeingWrittenIsRetriedOnceTheFolderIsQuiet() {
        const auto clock = std::make_shared<ManualClock>();
        Dependencies::Override<FileEventClockKey> clockOverride{clock};
        // Seen by the reader's connection, which opens at the first fetch.
        SQLiteFileHooks hooks;
        // Batches of file events are due only after an hour: none comes during the test.
        Fixture f(Fixture::Journal::writeAheadLog, 3600);
        f.app.reset();
        const QByteArray other = fileContents(f.writeOtherDatabase());
        std::atomic<bool> cut = false;
        hooks.beforeRead = [&](const QString& file, qint64 offset) {
            if (file == f.dbPath && offset >= 4096 && !cut.exchange(true))
                QFile::resize(file, 4096);
        };
        ConsoleCapture console;
        QSignalSpy published(f.fetcher.get(), &MessageGroupsFetcher::messageGroupsChanged);
        TestSupport::await(f.fetcher->fetchMessageGroups());
        QVERIFY(cut);
        QCOMPARE(console.lines().filter("Error fetching messages: ").size(), 1);
        QCOMPARE(published.count(), 0);
        overwriteInPlace(f.dbPath, other);
        const int queries = *f.queries;

        QVERIFY(clock->requests().contains(MessageGroupsFetcher::defaultQuietPeriod));
        clock->advance(MessageGroupsFetcher::defaultQuietPeriod);
        QTRY_COMPARE_WITH_TIMEOUT(senders(f.fetcher->messageGroups()), QStringList{kCy}, kBound);
        QCOMPARE(*f.queries, queries + 1);
    }

    // A FIFO where the database should be: opening it would wait for a writer for
    // good. The fetch fails at once, the groups stay, and a database put back is read.
    void aFifoInPlaceOfTheDatabaseIsNotOpened_data() {
        QTest::addColumn<bool>("readBefore");
        QTest::newRow("at launch") << false;
        QTest::newRow("while running") << true;
    }
    void aFifoInPlaceOfTheDatabaseIsNotOpened() {
        QFETCH(bool, readBefore);
        Fixture f;
        if (readBefore)
            TestSupport::await(f.fetcher->fetchMessageGroups());
        const QList<MessageGroup> before = f.fetcher->messageGroups();
        QCOMPARE(before.isEmpty(), !readBefore);
        f.app.reset();
        ConsoleCapture console;
        QSignalSpy published(f.fetcher.get(), &MessageGroupsFetcher::messageGroupsChanged);
        const auto release = qScopeGuard([&] { releaseFifo(f.dbPath); });

        f.putFifoInPlace();
        if (!readBefore) {
            // The first fetch of a launch; awaited through the console, as it may never end.
            [[maybe_unused]] auto launch = f.fetcher->fetchMessageGroups();
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            console.lines().contains("Error fetching messages: Can not open database: not a regular file"),
            kBound);
        QCOMPARE(published.count(), 0);
        QCOMPARE(f.fetcher->messageGroups(), before);

        QCOMPARE(std::rename(f.writeOtherDatabase().toUtf8().constData(), f.dbPath.toUtf8().constData()), 0);
        QTRY_COMPARE_WITH_TIMEOUT(senders(f.fetcher->messageGroups()), QStringList{kCy}, kBound);
    }

    void aDismissalOutlivesItsFetcher() {
        Fixture f;
        TestSupport::await(f.fetcher->fetchMessageGroups());
        QStringList order;
        connect(f.fetcher.get(), &MessageGroupsFetcher::dismissedGroupsChanged, this,
                [&] { order.append(QStringLiteral("dismissed")); });
        connect(f.fetcher.get(), &MessageGroupsFetcher::messageGroupsChanged, this,
                [&] { order.append(QStringLiteral("groups")); });

        f.fetcher->dismissMessages(ids(*f.groupOf(kAda)));
        QCOMPARE(f.fetcher->dismissedGroups(), QSet<QString>{kAda});
        QTRY_VERIFY_WITH_TIMEOUT(order.contains("groups"), kBound);
        QCOMPARE(order.first(), QStringLiteral("dismissed"));
        QCOMPARE(senders(f.fetcher->messageGroups()), QStringList{kBob});

        // A new launch on the same settings leaves the dismissed messages out, and
        // only them: Ada's next message is waiting again.
        f.fetcher = Fixture::makeFetcher();
        QVERIFY(f.fetcher->dismissedGroups().isEmpty());
        TestSupport::await(f.fetcher->fetchMessageGroups());
        QCOMPARE(senders(f.fetcher->messageGroups()), QStringList{kBob});

        const std::int64_t id = f.app->receive(f.adaChat, "Hello?");
        QTRY_VERIFY_WITH_TIMEOUT(f.groupOf(kAda).has_value(), kBound);
        QCOMPARE(ids(*f.groupOf(kAda)), QList<std::int64_t>{id});
    }
};

VELK_TEST_MAIN(GroupingEndToEndTest)
#include "tst_groupingendtoend.moc"
