/*
 * Tests MessagesViewModel against a Fixture that swaps the registry's message reader, persistence
 * client and group fetcher for fakes the test controls, with a clock stopped at kNow. Each test
 * builds its Fixture before any model, so the overrides and the registered fetcher are in place
 * when the model starts. Data then flows from FakeReader through the fetcher's fetch or
 * setMessageGroups into the model, which sorts it, shows it as state and saves it through
 * FakeStore. Loading ends only when that save finishes or fails. The tests cover sort settings,
 * counters, dismissals, failures and state equality.
 */
#include "appsettingkeys.h"
#include "console.h"
#include "date.h"
#include "defaultsclient.h"
#include "groupingfixtures.h"
#include "messagegroupsfetcher.h"
#include "messagesviewmodel.h"

#include <QCoroFuture>
#include <QPromise>
#include <QSignalSpy>

#include <stdexcept>

using namespace GroupingFixtures;

namespace {

// Sender texts, each matched to a card in the Fixture's address book.
const QString kAda = QStringLiteral("+15555550100");
const QString kBob = QStringLiteral("+15555550111");
const QString kCy = QStringLiteral("+15555550122");

// Timeout in milliseconds for QSignalSpy::wait and the QTRY_* macros.
constexpr int kBound = 10000;
// Fixed instant that ScopedClock pins the clock to; ago() places messages relative to it.
const Date kNow = Date(800000000.0);

// A persistence client that keeps what it is given, or fails while `fail` is set.
// While `gate` is unfinished a save waits for it.
struct FakeStore {
    // Checked only after the gate is awaited, so a test may flip it while a save is still waiting.
    bool fail = false;
    // Bumped on entry, before waiting, so a test can see that a save began while the gate holds it
    // back.
    int started = 0;
    // One entry per save that got past the gate without failing, in completion order.
    QList<QList<MessageGroup>> saved;
    QFuture<void> gate;
};

// Takes the store by shared_ptr, so a save still pending keeps the store alive even after its
// model is destroyed. Failing saves throw the text that the error state later reports as
// localizedDescription.
QCoro::Task<void> save(std::shared_ptr<FakeStore> store, QList<MessageGroup> groups) {
    ++store->started;
    QFuture<void> gate = store->gate;
    co_await gate;
    if (store->fail)
        throw std::runtime_error("The disk is full.");
    store->saved.append(groups);
    co_return;
}

// Starts from the live client and replaces only saveMessageGroups, so every other member keeps its
// live behaviour.
PersistenceClient persistenceOver(std::shared_ptr<FakeStore> store) {
    PersistenceClient client = PersistenceClient::live();
    client.saveMessageGroups = [store](QList<MessageGroup> groups) { return save(store, std::move(groups)); };
    return client;
}

// The raw text under "sortOption", as the settings hold it.
const Defaults::Key<QString>& rawSortOption() {
    // Reads the setting as plain text, unlike SettingKeys::sortOption(), which yields a
    // SortOption. This lets tests see exactly which string was written back.
    static const Defaults::Key<QString> key(QStringLiteral("sortOption"), QString());
    return key;
}

// A home whose address book knows three people, a reader and a store the test
// drives, a clock stopped at kNow, and a fetcher that the registry hands out.
struct Fixture {
    // Members are built in declaration order, so reader and store exist before the overrides that
    // capture them. Destruction runs in reverse, removing the fetcher override before the fetcher
    // it points to is deleted.
    TestSupport::ScopedHome home;
    ScopedClock clock{kNow};
    std::shared_ptr<FakeReader> reader = std::make_shared<FakeReader>();
    std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();
    Dependencies::Override<MessagesFetcherKey> readerOverride{makeFetcher(reader)};
    Dependencies::Override<PersistenceClientKey> storeOverride{persistenceOver(store)};
    std::unique_ptr<MessageGroupsFetcher> fetcher;
    // Optional because it can only be made after the constructor body has built the fetcher.
    std::optional<Dependencies::Override<MessageGroupsFetcherDependency>> fetcherOverride;

    explicit Fixture(const std::optional<QString>& storedSortOption = std::nullopt) {
        // Clears every setting so a sort option stored by an earlier test cannot leak into this
        // one.
        defaults()->removeAll();
        // Only when a value is given; otherwise the key stays absent, which the "nothing stored"
        // row relies on.
        if (storedSortOption)
            defaults()->set(*storedSortOption, rawSortOption());
        writeAddressBook(home, card("Ada", "Lovelace", kAda) + card("Bob", "Byte", kBob) +
                                   card("Cy", "Cipher", kCy));
        // The fetcher is created only after this directory exists.
        home.makePath("Library/Messages");
        fetcher = std::make_unique<MessageGroupsFetcher>(QStringLiteral("~/Library/Messages/"), 0.05);
        // From here on, models made in the test find this fetcher through the registry.
        fetcherOverride.emplace(fetcher.get());
    }

    // Looked up afresh on each call, so it always returns the settings client the registry
    // currently holds.
    static std::shared_ptr<const DefaultsProtocol> defaults() { return Dependencies::get<DefaultsKey>(); }

    void fetch(const QList<Message>& messages) {
        // Ignores the day count it is passed and returns the fixed list.
        reader->answer = [messages](std::int64_t) { return messages; };
        // Blocks until the fetch ends, so the fetcher's list is current before the next step, such
        // as building a model.
        TestSupport::await(fetcher->fetchMessageGroups());
    }

    // Publishes a list and waits for the model to save it.
    static void publishAndSettle(MessageGroupsFetcher& fetcher, MessagesViewModel& model,
                                 const QList<MessageGroup>& groups) {
        // The spy is attached before publishing so an early stateChanged is not missed.
        QSignalSpy settled(&model, &MessagesViewModel::stateChanged);
        fetcher.setMessageGroups(groups);
        // QVERIFY returns from this void helper on failure, and the calling test then records that
        // failure.
        QVERIFY(settled.wait(kBound));
    }
};

// A model whose first save (of the fetcher's current list) has finished.
void settle(MessagesViewModel& model) {
    // Polls until the model leaves loading, that is, until its first save has succeeded or thrown.
    QTRY_VERIFY_WITH_TIMEOUT(model.state().kind != MessagesViewModel::State::Kind::loading, kBound);
}

// For example, ago(1, kAda, 10) is message 1 from kAda, sent ten seconds before kNow.
Message ago(std::int64_t id, const QString& sender, double seconds) {
    return message(id, sender, kNow.addingTimeInterval(-seconds).timeIntervalSinceReferenceDate());
}

// The four counters compared as one value; the defaulted == lets QCOMPARE use it.
struct Counts {
    std::int64_t day = 0;
    std::int64_t week = 0;
    std::int64_t total = 0;
    std::int64_t senders = 0;
    bool operator==(const Counts&) const = default;
};

Counts counts(const MessagesViewModel& model) {
    return {model.missedMessagesLast24Hours(), model.missedMessagesLastWeek(), model.totalMissedMessages(),
            model.totalSenders()};
}

// QTest finds this overload when a Counts comparison fails and prints the result; QTest::toString
// allocates the buffer that QTest later frees.
char* toString(const Counts& c) {
    return QTest::toString(QStringLiteral("day %1, week %2, total %3, senders %4")
                               .arg(c.day)
                               .arg(c.week)
                               .arg(c.total)
                               .arg(c.senders));
}

} // namespace

// Needed so Counts can be a QTest data column.
Q_DECLARE_METATYPE(Counts)

class MessagesViewModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The stored text must match exactly: "alphabetical" in lower case and the empty string both
    // fall back to shortestTime. That default's text is then written over them.
    void theStoredSortOptionIsReadAndWrittenBack_data() {
        QTest::addColumn<bool>("hasStored");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("written");
        QTest::newRow("nothing stored") << false << "" << int(SortOption::shortestTime) << "Shortest Time";
        QTest::newRow("a stored option")
            << true << "Alphabetical" << int(SortOption::alphabetical) << "Alphabetical";
        QTest::newRow("wrong case") << true << "alphabetical" << int(SortOption::shortestTime)
                                    << "Shortest Time";
        QTest::newRow("empty") << true << "" << int(SortOption::shortestTime) << "Shortest Time";
    }
    void theStoredSortOptionIsReadAndWrittenBack() {
        QFETCH(bool, hasStored);
        QFETCH(QString, stored);
        QFETCH(int, option);
        QFETCH(QString, written);
        Fixture f(hasStored ? std::optional<QString>(stored) : std::nullopt);
        MessagesViewModel model;
        QCOMPARE(int(model.sortOption()), option);
        // Building the model writes its resolved option back, even when nothing was stored.
        QCOMPARE(Fixture::defaults()->get(rawSortOption()), written);
        QCOMPARE(model.state(), MessagesViewModel::State::loading());
    }

    // Most Messages puts Bob, with two messages, ahead of Ada, with one.
    void theFetchersListArrivesSortedAtOnceAndIsSaved() {
        Fixture f(QStringLiteral("Most Messages"));
        f.fetch({ago(1, kAda, 10), ago(2, kBob, 20), ago(3, kBob, 15)});
        MessagesViewModel model;
        // Already sorted at construction, because the Fixture finished fetching before the model
        // existed.
        QCOMPARE(senders(model.messageGroups()), (QStringList{kBob, kAda}));
        // The save is deferred: still loading until it ends.
        QCOMPARE(model.state(), MessagesViewModel::State::loading());
        settle(model);
        QCOMPARE(model.state(), MessagesViewModel::State::messages(model.messageGroups()));
        // Exactly one save was made, and it holds the sorted list.
        QCOMPARE(f.store->saved, QList<QList<MessageGroup>>{model.messageGroups()});
    }

    // With the default shortestTime order, Ada (last message 10 s ago) comes before Bob (last
    // message 15 s ago).
    void settingTheSortOptionResortsTheShownList() {
        Fixture f;
        f.fetch({ago(1, kAda, 10), ago(2, kBob, 20), ago(3, kBob, 15)});
        MessagesViewModel model;
        settle(model);
        const QList<MessageGroup> before = model.messageGroups();
        QCOMPARE(senders(model.state().groups), (QStringList{kAda, kBob}));

        QSignalSpy changed(&model, &MessagesViewModel::stateChanged);
        // The re-sort happens synchronously: one stateChanged has fired before the call returns.
        model.setSortOption(SortOption::mostMessages);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(senders(model.state().groups), (QStringList{kBob, kAda}));
        QCOMPARE(int(Fixture::defaults()->get(SettingKeys::sortOption())), int(SortOption::mostMessages));
        // The published list keeps its order until the fetcher publishes again.
        QCOMPARE(model.messageGroups(), before);

        // A new fetch publishes again, and the published list now uses the stored mostMessages
        // order.
        f.fetch({ago(1, kAda, 10), ago(2, kBob, 20), ago(3, kBob, 15)});
        QCOMPARE(senders(model.messageGroups()), (QStringList{kBob, kAda}));
    }

    void settingTheSortOptionWhileLoadingOrFailedKeepsTheState() {
        Fixture f;
        f.fetch({ago(1, kAda, 10), ago(2, kBob, 20)});
        {
            MessagesViewModel model;
            QSignalSpy changed(&model, &MessagesViewModel::stateChanged);
            // While loading, the option is still stored but no state change is emitted.
            model.setSortOption(SortOption::alphabetical);
            QCOMPARE(model.state(), MessagesViewModel::State::loading());
            QCOMPARE(changed.count(), 0);
            QCOMPARE(Fixture::defaults()->get(rawSortOption()), QStringLiteral("Alphabetical"));
            settle(model);
        }

        // A second model over a failing store settles in the error state.
        f.store->fail = true;
        MessagesViewModel model;
        settle(model);
        QCOMPARE(model.state().kind, MessagesViewModel::State::Kind::error);
        QCOMPARE(model.state().error.localizedDescription, QStringLiteral("The disk is full."));
        const MessagesViewModel::State failed = model.state();
        QSignalSpy changed(&model, &MessagesViewModel::stateChanged);
        model.setSortOption(SortOption::longestTime);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(model.state(), failed);
        QCOMPARE(Fixture::defaults()->get(rawSortOption()), QStringLiteral("Longest Time"));
    }

    // Total equals day plus week, not the number of messages. With 600, 1200 and 3×86400 seconds,
    // day is 2 and week is 3, so total is 5. Both cutoffs are exclusive: 86400 s counts only
    // toward the week, while 604800 s counts toward neither but still adds one sender. A future
    // message counts in both.
    void countersCountStrictlyAfterTheCutoffs_data() {
        QTest::addColumn<QList<double>>("secondsAgo");
        QTest::addColumn<Counts>("expected");
        QTest::newRow("exactly one day") << QList<double>{86400} << Counts{0, 1, 1, 1};
        QTest::newRow("just inside one day") << QList<double>{86399} << Counts{1, 1, 2, 1};
        QTest::newRow("exactly one week") << QList<double>{604800} << Counts{0, 0, 0, 1};
        QTest::newRow("just inside one week") << QList<double>{604799} << Counts{0, 1, 1, 1};
        QTest::newRow("two this hour, one three days ago")
            << QList<double>{600, 1200, 3 * 86400} << Counts{2, 3, 5, 1};
        QTest::newRow("in the future") << QList<double>{-60} << Counts{1, 1, 2, 1};
    }
    void countersCountStrictlyAfterTheCutoffs() {
        QFETCH(QList<double>, secondsAgo);
        QFETCH(Counts, expected);
        Fixture f;
        QList<Message> messages;
        for (double seconds : secondsAgo)
            messages.append(ago(messages.size() + 1, kAda, seconds));
        // The Fixture fetched nothing, so the model first settles on an empty list; the test then
        // publishes its group.
        MessagesViewModel model;
        settle(model);
        Fixture::publishAndSettle(*f.fetcher, model, {group(kAda, messages)});
        QCOMPARE(counts(model), expected);
    }

    void sendersAreCountedByText() {
        Fixture f;
        MessagesViewModel model;
        settle(model);
        // Two groups share kAda, so senders is 2. All three messages are 60 s old, giving day 3,
        // week 3 and total 6.
        Fixture::publishAndSettle(*f.fetcher, model,
                                  {group(kAda, {ago(1, kAda, 60)}), group(kAda, {ago(2, kAda, 60)}),
                                   group(kBob, {ago(3, kBob, 60)})});
        QCOMPARE(counts(model), (Counts{3, 3, 6, 2}));

        // An empty list: messages of nothing, and nothing counted.
        Fixture::publishAndSettle(*f.fetcher, model, {});
        QCOMPARE(model.state(), MessagesViewModel::State::messages({}));
        QCOMPARE(counts(model), (Counts{0, 0, 0, 0}));
    }

    void aFailedSaveKeepsTheEarlierCounts() {
        Fixture f;
        MessagesViewModel model;
        settle(model);
        // 60 s falls inside the day; 90000 s falls inside the week only. So day is 1, week is 2
        // and total is 3.
        Fixture::publishAndSettle(*f.fetcher, model, {group(kAda, {ago(1, kAda, 60), ago(2, kAda, 90000)})});
        QCOMPARE(counts(model), (Counts{1, 2, 3, 1}));

        f.store->fail = true;
        // The failed save switches the state to error but leaves the counters at the last saved
        // list.
        Fixture::publishAndSettle(*f.fetcher, model, {group(kBob, {ago(3, kBob, 60)})});
        QCOMPARE(model.state().kind, MessagesViewModel::State::Kind::error);
        QCOMPARE(counts(model), (Counts{1, 2, 3, 1}));

        // Recovery comes with the next list that is saved.
        f.store->fail = false;
        Fixture::publishAndSettle(*f.fetcher, model, {group(kBob, {ago(3, kBob, 60)})});
        QCOMPARE(model.state().kind, MessagesViewModel::State::Kind::messages);
        QCOMPARE(counts(model), (Counts{1, 1, 2, 1}));
    }

    void aFailedFetchShowsItsErrorAndKeepsTheCounts() {
        Fixture f;
        f.fetch({ago(1, kAda, 60), ago(2, kBob, 60)});
        MessagesViewModel model;
        settle(model);
        QCOMPARE(counts(model), (Counts{2, 2, 4, 2}));

        f.reader->fail = true;
        QSignalSpy changed(&model, &MessagesViewModel::stateChanged);
        // Starts a refetch; with the reader failing, the fetcher's error becomes a failure state
        // with domain, code and message.
        model.loadMessageGroups();
        QVERIFY(changed.wait(kBound));
        QCOMPARE(model.state(), MessagesViewModel::State::failure(
                                    {QStringLiteral("VELK.MessageGroupsFetcher"), 1,
                                     QStringLiteral("Can not open database: unable to open database file")}));
        // The tray's count is still that of the groups last shown.
        QCOMPARE(counts(model), (Counts{2, 2, 4, 2}));

        // A fetch that works again brings the list back.
        f.reader->fail = false;
        // Replaces the answer, so the next load returns only Cy's message.
        f.reader->answer = [](std::int64_t) { return QList<Message>{ago(3, kCy, 60)}; };
        model.loadMessageGroups();
        QTRY_COMPARE_WITH_TIMEOUT(model.state().kind, MessagesViewModel::State::Kind::messages, kBound);
        QCOMPARE(senders(model.state().groups), QStringList{kCy});
        QCOMPARE(counts(model), (Counts{1, 1, 2, 1}));
    }

    // The model keeps the raw value, but the fetcher is given at least one day.
    void daysToFetchIsKeptAndAtLeastOneIsFetched_data() {
        QTest::addColumn<qint64>("days");
        QTest::addColumn<qint64>("fetched");
        QTest::newRow("zero") << qint64(0) << qint64(1);
        QTest::newRow("negative") << qint64(-5) << qint64(1);
        QTest::newRow("twenty") << qint64(20) << qint64(20);
    }
    void daysToFetchIsKeptAndAtLeastOneIsFetched() {
        QFETCH(qint64, days);
        QFETCH(qint64, fetched);
        Fixture f;
        MessagesViewModel model;
        model.setDaysToFetch(days);
        QCOMPARE(model.daysToFetch(), days);
        QCOMPARE(f.fetcher->daysToFetch(), fetched);
        // Setting the value starts a read, and that read receives the clamped day count.
        QTRY_COMPARE_WITH_TIMEOUT(f.reader->calls, 1, kBound);
        QCOMPARE(f.reader->lastDays, fetched);
    }

    void aDismissalLeavesTheShownListAtOnce() {
        Fixture f;
        f.fetch({ago(1, kAda, 10), ago(2, kBob, 20), ago(3, kCy, 30)});
        MessagesViewModel model;
        settle(model);
        const QList<MessageGroup> published = model.messageGroups();

        QList<QStringList> shown;
        connect(&model, &MessagesViewModel::stateChanged, this,
                [&] { shown.append(senders(model.state().groups)); });
        // Dismissal updates the shown state synchronously, before the refetch that follows
        // arrives.
        f.fetcher->dismissMessages({2});
        // Before the refetched list arrives, and without touching the published list.
        QCOMPARE(shown, (QList<QStringList>{{kAda, kCy}}));
        QCOMPARE(model.messageGroups(), published);
        // The second change comes from the refetched and saved list.
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, kBound);
        QCOMPARE(shown.last(), (QStringList{kAda, kCy}));

        // Bob writes again; dismissing Cy now removes Bob's new group too, until the next list is saved.
        f.fetch({ago(1, kAda, 10), ago(4, kBob, 5), ago(3, kCy, 30)});
        QTRY_COMPARE_WITH_TIMEOUT(shown.last(), (QStringList{kBob, kAda, kCy}), kBound);
        f.fetcher->dismissMessages({3});
        // This filtered list is shown synchronously, before the refetch.
        QCOMPARE(shown.last(), QStringList{kAda});
        QTRY_COMPARE_WITH_TIMEOUT(shown.last(), (QStringList{kBob, kAda}), kBound);
    }

    void aDismissalWhileFailedChangesNothing() {
        Fixture f;
        f.store->fail = true;
        f.fetch({ago(1, kAda, 10), ago(2, kBob, 20)});
        MessagesViewModel model;
        settle(model);
        const MessagesViewModel::State failed = model.state();
        QSignalSpy changed(&model, &MessagesViewModel::stateChanged);
        // In the error state a dismissal neither emits nor changes the state.
        f.fetcher->dismissMessages({2});
        QCOMPARE(changed.count(), 0);
        QCOMPARE(model.state(), failed);
    }

    void aSaveEndingAfterItsModelIsGoneLeavesNoTrace() {
        Fixture f;
        QPromise<void> disk;
        disk.start();
        // Holds every save at its gate until the promise finishes.
        f.store->gate = disk.future();
        auto model = std::make_unique<MessagesViewModel>();
        QTRY_COMPARE_WITH_TIMEOUT(f.store->started, 1, kBound);
        // The model is destroyed while its save is still waiting.
        model.reset();
        disk.finish();
        // The save still completes and records its list. The shared store keeps it reachable even
        // though the model is gone.
        QTRY_COMPARE_WITH_TIMEOUT(f.store->saved.size(), 1, kBound);
    }

    // A messages state is compared by group ids in order: same id with other content is equal, but
    // reordering or adding a group is not. A failure state is compared on every field, code
    // included.
    void statesCompareByCaseAndPayload() {
        const MessageGroup a = group(kAda, {});
        const MessageGroup b = group(kBob, {});
        MessageGroup sameIdOtherContent = group(kCy, {ago(1, kCy, 1)});
        sameIdOtherContent.id = a.id;
        using State = MessagesViewModel::State;
        const State failure = State::failure({QStringLiteral("d"), 1, QStringLiteral("x")});
        QCOMPARE(State::messages({a}), State::messages({sameIdOtherContent}));
        QVERIFY(!(State::messages({a}) == State::messages({a, b})));
        QVERIFY(!(State::messages({a, b}) == State::messages({b, a})));
        QVERIFY(!(State::messages({}) == State::loading()));
        QCOMPARE(failure, State::failure({QStringLiteral("d"), 1, QStringLiteral("x")}));
        QVERIFY(!(failure == State::failure({QStringLiteral("d"), 2, QStringLiteral("x")})));
        QCOMPARE(State::loading(), State::loading());
    }

    void requestingContactsAccessPrintsTheOutcome_data() {
        QTest::addColumn<bool>("bookExists");
        QTest::addColumn<QString>("line");
        QTest::newRow("a readable address book") << true << "true";
        QTest::newRow("no address book") << false << "false";
    }
    void requestingContactsAccessPrintsTheOutcome() {
        QFETCH(bool, bookExists);
        QFETCH(QString, line);
        Fixture f;
        if (!bookExists)
            QDir(f.home.filePath(".local/share/contacts")).removeRecursively();
        MessagesViewModel model;
        ConsoleCapture console;
        model.requestContactsAccess();
        QTRY_VERIFY_WITH_TIMEOUT(!console.lines().isEmpty(), kBound);
        QCOMPARE(console.lines(), QStringList{line});
    }
};

// The .moc include below supplies the meta-object code for the Q_OBJECT class declared in this
// .cpp file.
VELK_TEST_MAIN(MessagesViewModelTest)
#include "tst_messagesviewmodel.moc"
