/*
 * Tests how the hive view model orders the fetcher's message groups. The first non-empty list is
 * sorted by message count, largest first, and its group keys are remembered. Later lists keep the
 * remembered order and put new or changed groups after it. Each test builds a Fixture that
 * registers a fake reader and a real fetcher, then publishes lists either by fetching or by
 * setting groups directly. Dismissing a group drops its key from the remembered order; once the
 * order is empty, the next list is sorted and remembered anew.
 */
#include "defaultsclient.h"
#include "groupingfixtures.h"
#include "hiveviewmodel.h"
#include "messagegroupsfetcher.h"

#include <QSignalSpy>

using namespace GroupingFixtures;

namespace {

// Each of the four senders has a card in the Fixture's address book, so the fetcher keeps its
// messages.
const QString kAda = QStringLiteral("+15555550100");
const QString kBob = QStringLiteral("+15555550111");
const QString kCy = QStringLiteral("+15555550122");
const QString kDee = QStringLiteral("+15555550133");

// Milliseconds to wait for the refetch that a dismissal starts.
constexpr int kBound = 10000;

// Messages of one sender with the given row identifiers, dated in identifier order.
QList<Message> from(const QString& sender, const QList<std::int64_t>& ids) {
    QList<Message> messages;
    for (std::int64_t id : ids)
        messages.append(message(id, sender, double(id)));
    return messages;
}

// A home whose address book knows four people, a reader the test answers for, and
// a fetcher over both that the registry hands to every view model.
struct Fixture {
    TestSupport::ScopedHome home;
    std::shared_ptr<FakeReader> reader = std::make_shared<FakeReader>();
    // Routes every message read to the fake reader, so a fetch returns whatever the test set as
    // its answer.
    Dependencies::Override<MessagesFetcherKey> readerOverride{makeFetcher(reader)};
    std::unique_ptr<MessageGroupsFetcher> fetcher;
    // This is optional so it can be emplaced once the fetcher exists. Because it is declared after
    // the fetcher, it is destroyed first, which removes the registry entry before the fetcher is
    // deleted.
    std::optional<Dependencies::Override<MessageGroupsFetcherDependency>> fetcherOverride;

    Fixture() {
        // Clears stored settings, so dismissals saved by an earlier test cannot hide messages
        // here.
        Dependencies::get<DefaultsKey>()->removeAll();
        writeAddressBook(home, card("Ada", "Lovelace", kAda) + card("Bob", "Byte", kBob) +
                                   card("Cy", "Cipher", kCy) + card("Dee", "Delta", kDee));
        home.makePath("Library/Messages");
        fetcher = std::make_unique<MessageGroupsFetcher>(QStringLiteral("~/Library/Messages/"), 0.05);
        fetcherOverride.emplace(fetcher.get());
    }

    // The reader answers with these messages from now on; one fetch publishes them.
    void fetch(const QList<Message>& messages) {
        // The days argument is ignored; every fetch gets the same copied list.
        reader->answer = [messages](std::int64_t) { return messages; };
        TestSupport::await(fetcher->fetchMessageGroups());
    }
};

// Builds the expected group key, for example key(kAda, {7, 12}) gives kAda + "_7_12".
QString key(const QString& sender, const QList<std::int64_t>& ids) {
    QString text = sender;
    for (std::int64_t id : ids)
        text += QLatin1Char('_') + QString::number(id);
    return text;
}

} // namespace

class HiveViewModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theGroupKeyIsTheSenderAndTheMessageIdentifiers() {
        QCOMPARE(HiveViewModel::groupKey(group(kAda, from(kAda, {7, 12}))), kAda + "_7_12");
        // A group with no messages has the sender alone as its key.
        QCOMPARE(HiveViewModel::groupKey(group(kAda, {})), kAda);
    }

    void theFirstListIsOrderedByCountAndRemembered() {
        Fixture f;
        HiveViewModel hive;
        QVERIFY(hive.messageGroups().isEmpty());
        QVERIFY(hive.initialSortOrder().isEmpty());

        // The fetcher lists senders by their first message: Ada, Bob, Cy.
        f.fetch(from(kAda, {1}) + from(kBob, {2, 3, 4, 5}) + from(kCy, {6, 7, 8, 9}));
        // Bob and Cy tie at four messages and keep the fetcher's order, ahead of Ada's one
        // message.
        QCOMPARE(senders(hive.messageGroups()), (QStringList{kBob, kCy, kAda}));
        QCOMPARE(hive.initialSortOrder(),
                 (QStringList{key(kBob, {2, 3, 4, 5}), key(kCy, {6, 7, 8, 9}), key(kAda, {1})}));
    }

    void laterListsKeepTheRememberedOrderWithNewGroupsLast() {
        Fixture f;
        HiveViewModel hive;
        f.fetch(from(kAda, {1}) + from(kBob, {2, 3, 4, 5}) + from(kCy, {6, 7, 8, 9}));
        const QStringList remembered = hive.initialSortOrder();

        f.fetch(from(kCy, {6, 7, 8, 9}) + from(kDee, {20, 21, 22, 23, 24}) + from(kAda, {1}) +
                from(kBob, {2, 3, 4, 5}));
        // Dee has the most messages but is not remembered, so Dee goes last.
        QCOMPARE(senders(hive.messageGroups()), (QStringList{kBob, kCy, kAda, kDee}));
        // New keys are never added to the remembered order.
        QCOMPARE(hive.initialSortOrder(), remembered);
    }

    void aSenderWhoseMessagesChangeMovesBehindTheRememberedGroups() {
        Fixture f;
        HiveViewModel hive;
        f.fetch(from(kAda, {7, 12}) + from(kBob, {20, 21}));
        QCOMPARE(senders(hive.messageGroups()), (QStringList{kAda, kBob}));
        QCOMPARE(hive.initialSortOrder().first(), kAda + "_7_12");

        f.fetch(from(kAda, {7, 12, 15}) + from(kBob, {20, 21}));
        // Message 15 changes Ada's key, so it no longer matches the remembered one and Ada moves
        // behind Bob.
        QCOMPARE(senders(hive.messageGroups()), (QStringList{kBob, kAda}));
        QCOMPARE(HiveViewModel::groupKey(hive.messageGroups().last()), kAda + "_7_12_15");
    }

    void duplicateKeysKeepTheFirstGroup() {
        Fixture f;
        HiveViewModel hive;
        const MessageGroup first = group(kAda, from(kAda, {1}));
        const MessageGroup copy = group(kAda, from(kAda, {1}));
        const MessageGroup bob = group(kBob, from(kBob, {2}));
        // Publishes straight from the fetcher, without the reader.
        f.fetcher->setMessageGroups({first, bob, copy});
        QCOMPARE(hive.messageGroups(), (QList<MessageGroup>{first, bob}));
        QCOMPARE(hive.initialSortOrder(), (QStringList{key(kAda, {1}), key(kBob, {2})}));

        // The same under a remembered order: each group once.
        f.fetcher->setMessageGroups({bob, copy, first, bob});
        // With [Ada_1, Bob_2] remembered, the first group under Ada's key in this list is `copy`,
        // so it wins and later duplicates are dropped.
        QCOMPARE(hive.messageGroups(), (QList<MessageGroup>{copy, bob}));
    }

    void anEmptyListShowsAnEmptyGridAndKeepsTheOrder() {
        Fixture f;
        HiveViewModel hive;
        f.fetch({});
        // An empty list sets no remembered order, so the next non-empty list is sorted by count.
        QVERIFY(hive.initialSortOrder().isEmpty());

        f.fetch(from(kAda, {1}) + from(kBob, {2, 3}));
        const QStringList remembered = hive.initialSortOrder();
        QCOMPARE(remembered, (QStringList{key(kBob, {2, 3}), key(kAda, {1})}));
        f.fetch({});
        QVERIFY(hive.messageGroups().isEmpty());
        QCOMPARE(hive.initialSortOrder(), remembered);

        // Still remembered: Ada's larger group stays behind Bob's.
        f.fetch(from(kAda, {1}) + from(kBob, {2, 3}));
        QCOMPARE(senders(hive.messageGroups()), (QStringList{kBob, kAda}));
    }

    void aNewModelShowsTheCurrentGroupsAtOnce() {
        Fixture f;
        f.fetch(from(kAda, {1}) + from(kBob, {2, 3}));
        HiveViewModel hive;
        // A model built after the fetch sorts the fetcher's current groups when it is constructed.
        QCOMPARE(senders(hive.messageGroups()), (QStringList{kBob, kAda}));
    }

    void dismissingForgetsTheKeyAndEmptyingTheOrderStartsOver() {
        Fixture f;
        HiveViewModel hive;
        f.fetch(from(kAda, {1}) + from(kBob, {2, 3, 4}) + from(kCy, {5, 6}));
        QCOMPARE(senders(hive.messageGroups()), (QStringList{kBob, kCy, kAda}));

        QSignalSpy shown(&hive, &HiveViewModel::messageGroupsChanged);
        hive.dismiss(hive.messageGroups().first());
        // Dismissing a group hands every one of its message identifiers to the fetcher and records
        // its sender.
        QCOMPARE(f.fetcher->dismissedMessageIDs(), (QSet<std::int64_t>{2, 3, 4}));
        QCOMPARE(f.fetcher->dismissedGroups(), QSet<QString>{kBob});
        // The key is removed at once, before the refetch publishes.
        QCOMPARE(hive.initialSortOrder(), (QStringList{key(kCy, {5, 6}), key(kAda, {1})}));
        // The dismissal fetches again; the others keep their relative order.
        QVERIFY(shown.wait(kBound));
        QCOMPARE(senders(hive.messageGroups()), (QStringList{kCy, kAda}));

        hive.dismiss(hive.messageGroups().at(0));
        hive.dismiss(hive.messageGroups().at(1));
        // Both dismissals empty the remembered order right away, while their refetches are still
        // pending.
        QVERIFY(hive.initialSortOrder().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(hive.messageGroups().isEmpty(), kBound);

        // With nothing remembered, the next list is ordered by count and remembered anew.
        f.fetch(from(kAda, {1, 10}) + from(kDee, {11, 12, 13}) + from(kBob, {14}));
        QCOMPARE(senders(hive.messageGroups()), (QStringList{kDee, kAda, kBob}));
        // Ada's message 1 stays dismissed, so her group holds only message 10 and ties Bob at one
        // message, keeping the fetcher's order.
        QCOMPARE(ids(hive.messageGroups().at(1)), QList<std::int64_t>{10});
        QCOMPARE(hive.initialSortOrder(),
                 (QStringList{key(kDee, {11, 12, 13}), key(kAda, {10}), key(kBob, {14})}));
    }
};

VELK_TEST_MAIN(HiveViewModelTest)
#include "tst_hiveviewmodel.moc"
