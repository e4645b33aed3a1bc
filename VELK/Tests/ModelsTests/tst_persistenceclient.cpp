#include "appsettingkeys.h"
#include "defaultsstore.h"
#include "persistenceclient.h"
#include "testsupport.h"

#include <QSemaphore>
#include <QSet>
#include <QThread>

#include <atomic>

#include <vector>

namespace {

// Each call gets a new UUID and one message with a text naming the sender.
MessageGroup group(const QString& sender, std::optional<Contact> contact = std::nullopt) {
    Message m;
    m.id = 1;
    m.attributedBody = QStringLiteral("Hello from %1").arg(sender);
    m.date = Date(700000000.0);
    m.sender = sender;
    m.chatIdentifier = sender;
    return MessageGroup{QUuid::createUuid(), sender, {m}, std::move(contact)};
}

QStringList senders(const QList<MessageGroup>& groups) {
    QStringList result;
    for (const MessageGroup& g : groups)
        result.append(g.sender);
    return result;
}

// A settings client that notes the thread of every read, and otherwise is the live one.
class ThreadNotingDefaults final : public DefaultsProtocol {
public:
    // Only removeAll goes through the live client; reads and writes go straight to the standard
    // store.
    void removeAll() const override { m_inner->removeAll(); }
    // Returns a copy under the lock, since the worker thread appends while the test thread may
    // read.
    [[nodiscard]] QList<QThread*> threads() const {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

protected:
    QVariant storedValue(const QString& name) const override {
        {
            std::lock_guard lock(m_mutex);
            m_threads.append(QThread::currentThread());
        }
        return DefaultsStore::standard().value(name);
    }
    void store(const QString& name, const QVariant& value) const override {
        DefaultsStore::standard().setValue(name, value);
    }
    // Never observes changes; the returned connection is empty.
    QMetaObject::Connection observeStored(const QString&, QObject*, std::function<void()>) const override {
        return {};
    }
    void logChange(const QString&, const QString&) const override {}

private:
    std::shared_ptr<const DefaultsProtocol> m_inner = DefaultsKey::liveValue();
    // mutable because every override it guards is const.
    mutable std::mutex m_mutex;
    mutable QList<QThread*> m_threads;
};

// The live settings client, counting the writes of each name; the worker can be held
// in its next read, so that the operations asked for meanwhile queue up behind it.
class CountingDefaults final : public DefaultsProtocol {
public:
    void removeAll() const override { m_inner->removeAll(); }
    [[nodiscard]] int writes(const QString& name) const {
        std::lock_guard lock(m_mutex);
        return m_writes.value(name);
    }
    void holdNextRead() { m_holdNextRead = true; }
    void letGo() { m_letGo.release(); }

protected:
    QVariant storedValue(const QString& name) const override {
        // exchange(false) makes only the first read after holdNextRead() wait; it blocks until
        // letGo() releases a permit, and the semaphore starts with none.
        if (m_holdNextRead.exchange(false))
            m_letGo.acquire();
        return DefaultsStore::standard().value(name);
    }
    void store(const QString& name, const QVariant& value) const override {
        {
            std::lock_guard lock(m_mutex);
            ++m_writes[name];
        }
        DefaultsStore::standard().setValue(name, value);
    }
    QMetaObject::Connection observeStored(const QString&, QObject*, std::function<void()>) const override {
        return {};
    }
    void logChange(const QString&, const QString&) const override {}

private:
    std::shared_ptr<const DefaultsProtocol> m_inner = DefaultsKey::liveValue();
    mutable std::mutex m_mutex;
    mutable QHash<QString, int> m_writes;
    // Atomic because the test thread sets it and the worker thread clears it.
    mutable std::atomic<bool> m_holdNextRead = false;
    mutable QSemaphore m_letGo;
};

// The same conversations as a fetch makes them again: new identifiers for every group and contact.
QList<MessageGroup> fetchedAgain(QList<MessageGroup> groups) {
    // The list is taken by value, so the caller's groups keep their identifiers; contents are
    // untouched.
    for (MessageGroup& group : groups) {
        group.id = QUuid::createUuid();
        if (group.contact)
            group.contact->id = QUuid::createUuid();
    }
    return groups;
}

} // namespace

class PersistenceClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Clears the store so every test starts with no saved list.
    void init() { DefaultsStore::standard().removeAll(); }

    void fetchBeforeAnySaveIsEmpty() { QVERIFY(TestSupport::await(client().fetchMessageGroups()).isEmpty()); }

    void saveThenFetch() {
        const QList<MessageGroup> groups{group("+15555550100"),
                                         group("ann@example.com", Contact("Ann", "x"))};
        TestSupport::await(client().saveMessageGroups(groups));
        const QList<MessageGroup> fetched = TestSupport::await(client().fetchMessageGroups());
        QCOMPARE(fetched, groups);
        // Stored without a contact, fetched without one.
        QVERIFY(!fetched[0].contact);
        QCOMPARE(fetched[1].contact->name, "Ann");
        QCOMPARE(fetched[0].messages.constFirst().attributedBody, "Hello from +15555550100");

        // Saving an empty list replaces the stored one, so a later fetch is empty.
        TestSupport::await(client().saveMessageGroups({}));
        QVERIFY(TestSupport::await(client().fetchMessageGroups()).isEmpty());
    }

    void insertAppendsEvenAGroupAlreadyStored() {
        const MessageGroup a = group("a");
        const MessageGroup b = group("b");
        // Insertion answers with the whole list after appending, and does not skip a group already
        // stored.
        QCOMPARE(senders(TestSupport::await(client().insertMessageGroup(a))), QStringList{"a"});
        QCOMPARE(senders(TestSupport::await(client().insertMessageGroup(b))), (QStringList{"a", "b"}));
        const QList<MessageGroup> twice = TestSupport::await(client().insertMessageGroup(a));
        QCOMPARE(senders(twice), (QStringList{"a", "b", "a"}));
        QCOMPARE(TestSupport::await(client().fetchMessageGroups()), twice);
    }

    void deleteRemovesEveryGroupWithTheID() {
        const MessageGroup a = group("a");
        const MessageGroup b = group("b");
        const MessageGroup c = group("c");
        TestSupport::await(client().saveMessageGroups({a, b, a, c}));

        // A group not stored: the list is stored and answered unchanged.
        QCOMPARE(senders(TestSupport::await(client().deleteMessageGroup(group("a")))),
                 (QStringList{"a", "b", "a", "c"}));
        QCOMPARE(senders(TestSupport::await(client().fetchMessageGroups())),
                 (QStringList{"a", "b", "a", "c"}));

        // Matched by identity, whatever the contents.
        MessageGroup sameID = group("someone else");
        sameID.id = a.id;
        // Both copies of a are removed because deletion matches on id only; "someone else" differs
        // from a in every other field.
        QCOMPARE(senders(TestSupport::await(client().deleteMessageGroup(sameID))), (QStringList{"b", "c"}));
        QCOMPARE(senders(TestSupport::await(client().fetchMessageGroups())), (QStringList{"b", "c"}));
    }

    void concurrentInsertsAndDeletesLoseNothing() {
        QList<MessageGroup> groups;
        for (int i = 0; i < 100; ++i)
            groups.append(group(QStringLiteral("sender %1").arg(i)));
        const MessageGroup doomed = group("doomed");
        TestSupport::await(client().insertMessageGroup(doomed));

        // Every operation is started before any has finished; the client copies are
        // dropped at once, as a caller reading the registry per call would.
        std::vector<QCoro::Task<QList<MessageGroup>>> tasks;
        for (int i = 0; i < groups.size(); ++i) {
            // Insertion i goes in before the deletion pushed after it when i is 50, so the
            // deletion comes after the 51st insertion; doomed was stored earlier.
            tasks.push_back(Dependencies::get<PersistenceClientKey>().insertMessageGroup(groups[i]));
            if (i == 50)
                tasks.push_back(Dependencies::get<PersistenceClientKey>().deleteMessageGroup(doomed));
        }
        for (auto& task : tasks)
            TestSupport::await(std::move(task));

        const QList<MessageGroup> stored = TestSupport::await(client().fetchMessageGroups());
        // 100 distinct senders with doomed gone shows no insertion overwrote another and the
        // deletion removed only its target.
        QCOMPARE(stored.size(), 100);
        const QStringList storedSenders = senders(stored);
        QCOMPARE(QSet<QString>(storedSenders.cbegin(), storedSenders.cend()).size(), 100);
        QVERIFY(!stored.contains(doomed));
        // Run in the order they were called.
        QCOMPARE(senders(stored), senders(groups));
    }

    void savesLandInTheOrderTheyWereMade() {
        std::vector<QCoro::Task<void>> saves;
        // Save i holds i groups, so a final size of 20 shows the last save asked for is the one
        // left.
        for (int i = 1; i <= 20; ++i) {
            QList<MessageGroup> list;
            for (int j = 0; j < i; ++j)
                list.append(group(QString::number(j)));
            saves.push_back(client().saveMessageGroups(list));
        }
        for (auto& save : saves)
            TestSupport::await(std::move(save));
        QCOMPARE(TestSupport::await(client().fetchMessageGroups()).size(), 20);
    }

    void operationsRunOffTheCallersThread() {
        const auto noting = std::make_shared<ThreadNotingDefaults>();
        // The override lasts until the end of this test, so both calls below read through noting.
        const Dependencies::Override<DefaultsKey> override(noting);
        TestSupport::await(client().insertMessageGroup(group("a")));
        TestSupport::await(client().fetchMessageGroups());
        // The two operations make two reads in all, and neither is on the test thread.
        QCOMPARE(noting->threads().size(), 2);
        for (QThread* thread : noting->threads())
            QVERIFY(thread != QThread::currentThread());
    }

    // A list is written only when its conversations changed: not when a fetch merely
    // made new identifiers for the same ones, unless the stored list is gone.
    void anUnchangedListIsNotWrittenAgain_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("writes");
        QTest::newRow("new identifiers only") << "identifiers" << 1;
        QTest::newRow("a message's text") << "text" << 2;
        QTest::newRow("a message read") << "seen" << 2;
        QTest::newRow("a group more") << "group" << 2;
        QTest::newRow("another order") << "order" << 2;
        QTest::newRow("a contact's name") << "contact" << 2;
        QTest::newRow("the stored list removed meanwhile") << "removed" << 2;
    }
    // The first save always writes once; the second differs only by the row's change, so the count
    // ends at 1 if it was skipped and 2 if written.
    void anUnchangedListIsNotWrittenAgain() {
        QFETCH(QString, change);
        QFETCH(int, writes);
        const auto counting = std::make_shared<CountingDefaults>();
        const Dependencies::Override<DefaultsKey> override(counting);
        const QList<MessageGroup> first{group("a", Contact("Ann", "a")), group("b")};
        TestSupport::await(client().saveMessageGroups(first));
        QCOMPARE(counting->writes("messageGroups"), 1);

        QList<MessageGroup> second = fetchedAgain(first);
        if (change == "text")
            second[0].messages[0].attributedBody += "!";
        else if (change == "seen")
            second[1].messages[0].seenDate = Date(700000100.0);
        else if (change == "group")
            second.append(group("c"));
        else if (change == "order")
            std::swap(second[0], second[1]);
        else if (change == "contact")
            second[0].contact->name = "Anne";
        else if (change == "removed")
            DefaultsStore::standard().remove("messageGroups");
        TestSupport::await(client().saveMessageGroups(second));
        QCOMPARE(counting->writes("messageGroups"), writes);
        // Whether written or skipped, a fetch gives back the second list's order.
        QCOMPARE(senders(TestSupport::await(client().fetchMessageGroups())), senders(second));
    }

    // Saves queued behind other work: one that a later save replaces before anything
    // else runs is not written; one that an insertion reads is.
    void aSaveReplacedBeforeItRunsIsNotWritten_data() {
        QTest::addColumn<QString>("operations"); // s: save, i: insert, in the order asked
        QTest::addColumn<int>("writes");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("saves only") << "sssss" << 1 << QStringList{"5"};
        QTest::newRow("an insertion between") << "ssiss" << 3 << QStringList{"4"};
        QTest::newRow("an insertion last") << "sssi" << 2 << QStringList{"3", "inserted"};
    }
    // Worked rows: sssss writes only save 5; ssiss writes save 2 because the insertion reads it,
    // then the insertion, then save 4 (3 writes); sssi writes save 3, then the insertion appends
    // to it (2 writes).
    void aSaveReplacedBeforeItRunsIsNotWritten() {
        QFETCH(QString, operations);
        QFETCH(int, writes);
        QFETCH(QStringList, stored);
        const auto counting = std::make_shared<CountingDefaults>();
        const Dependencies::Override<DefaultsKey> override(counting);
        // Armed before the fetch so that the fetch's read is the one held, keeping the worker busy
        // while the operations below are queued.
        counting->holdNextRead();
        auto held = client().fetchMessageGroups();
        std::vector<QCoro::Task<void>> saves;
        std::vector<QCoro::Task<QList<MessageGroup>>> inserts;
        // Numbers the saves so the stored sender shows which save was written last.
        int saved = 0;
        for (const QChar operation : operations) {
            if (operation == 's')
                saves.push_back(client().saveMessageGroups({group(QString::number(++saved))}));
            else
                inserts.push_back(client().insertMessageGroup(group("inserted")));
        }
        // Released only after every operation is queued, so they all wait behind the held fetch.
        counting->letGo();
        TestSupport::await(std::move(held));
        for (auto& save : saves)
            TestSupport::await(std::move(save));
        for (auto& insert : inserts)
            TestSupport::await(std::move(insert));
        QCOMPARE(counting->writes("messageGroups"), writes);
        QCOMPARE(senders(TestSupport::await(client().fetchMessageGroups())), stored);
    }

    void registryGivesTheOneClient() {
        // Every context hands out the live client; its copies share one store and one worker.
        TestSupport::await(Dependencies::get<PersistenceClientKey>().insertMessageGroup(group("x")));
        QCOMPARE(senders(TestSupport::await(PersistenceClient::live().fetchMessageGroups())),
                 QStringList{"x"});
    }

private:
    // Takes the client from the registry on every call rather than keeping one.
    static PersistenceClient client() { return Dependencies::get<PersistenceClientKey>(); }
};

VELK_TEST_MAIN(PersistenceClientTest)
#include "tst_persistenceclient.moc"
