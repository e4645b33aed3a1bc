#include "appsettingkeys.h"
#include "defaultsstore.h"
#include "persistenceclient.h"
#include "testsupport.h"

#include <QSet>
#include <QThread>

#include <vector>

namespace {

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
    void removeAll() const override { m_inner->removeAll(); }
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
    QMetaObject::Connection observeStored(const QString&, QObject*, std::function<void()>) const override {
        return {};
    }
    void logChange(const QString&, const QString&) const override {}

private:
    std::shared_ptr<const DefaultsProtocol> m_inner = DefaultsKey::liveValue();
    mutable std::mutex m_mutex;
    mutable QList<QThread*> m_threads;
};

} // namespace

class PersistenceClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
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

        TestSupport::await(client().saveMessageGroups({}));
        QVERIFY(TestSupport::await(client().fetchMessageGroups()).isEmpty());
    }

    void insertAppendsEvenAGroupAlreadyStored() {
        const MessageGroup a = group("a");
        const MessageGroup b = group("b");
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
            tasks.push_back(Dependencies::get<PersistenceClientKey>().insertMessageGroup(groups[i]));
            if (i == 50)
                tasks.push_back(Dependencies::get<PersistenceClientKey>().deleteMessageGroup(doomed));
        }
        for (auto& task : tasks)
            TestSupport::await(std::move(task));

        const QList<MessageGroup> stored = TestSupport::await(client().fetchMessageGroups());
        QCOMPARE(stored.size(), 100);
        const QStringList storedSenders = senders(stored);
        QCOMPARE(QSet<QString>(storedSenders.cbegin(), storedSenders.cend()).size(), 100);
        QVERIFY(!stored.contains(doomed));
        // Run in the order they were called.
        QCOMPARE(senders(stored), senders(groups));
    }

    void savesLandInTheOrderTheyWereMade() {
        std::vector<QCoro::Task<void>> saves;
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
        const Dependencies::Override<DefaultsKey> override(noting);
        TestSupport::await(client().insertMessageGroup(group("a")));
        TestSupport::await(client().fetchMessageGroups());
        QCOMPARE(noting->threads().size(), 2);
        for (QThread* thread : noting->threads())
            QVERIFY(thread != QThread::currentThread());
    }

    void registryGivesTheOneClient() {
        // Every context hands out the live client; its copies share one store and one worker.
        TestSupport::await(Dependencies::get<PersistenceClientKey>().insertMessageGroup(group("x")));
        QCOMPARE(senders(TestSupport::await(PersistenceClient::live().fetchMessageGroups())),
                 QStringList{"x"});
    }

private:
    static PersistenceClient client() { return Dependencies::get<PersistenceClientKey>(); }
};

VELK_TEST_MAIN(PersistenceClientTest)
#include "tst_persistenceclient.moc"
