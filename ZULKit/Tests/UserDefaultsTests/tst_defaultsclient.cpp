/*
 * Tests the defaults client obtained through the dependency registry, against the standard store,
 * which init empties before each test. The cases cover: the registry's test value on first use,
 * the live value's logger, each kit key's name and default, round trips and removeAll, and the
 * updates stream. For that stream they check the immediate current value, duplicate removal per
 * subscription, log text and level, delivery on the subscriber's thread, and the end when the
 * context is destroyed. The first test depends on running before anything else asks the registry
 * for the key.
 */
#include "defaultsclient.h"
#include "defaultsstore.h"
#include "issuereporting.h"
#include "logger.h"
#include "settingkeys.h"
#include "testsupport.h"

#include <QThread>
#include <QtConcurrent>

namespace {

// The logging category the client's logger must use; every log check filters by it.
const QString category = QStringLiteral("UserDefaultsClient");

// Keeps every delivered value and the thread it came on. The receiver captures this, so a Recorder
// must outlive its subscription.
template <typename T> struct Recorder {
    QList<T> values;
    QList<QThread*> threads;
    std::function<void(const T&)> receiver() {
        return [this](const T& value) {
            values.append(value);
            threads.append(QThread::currentThread());
        };
    }
};

} // namespace

class DefaultsClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs first: the registry's test value has not been built before.
    void testValueReportsItStandsInAndWorks() {
        IssueCapture issues;
        // The first request builds the test value and reports one issue; the second returns the
        // same object without another issue.
        const auto first = Dependencies::get<DefaultsKey>();
        const auto second = Dependencies::get<DefaultsKey>();
        QCOMPARE(first, second);
        QCOMPARE(issues.issues(), QStringList{"Unimplemented: 'DefaultsKey'"});
        QCOMPARE(DefaultsKey::testValue(), first);
        QCOMPARE(issues.issues().size(), 1);

        first->set(7, SettingKeys::lastContactCount());
        QCOMPARE(first->get(SettingKeys::lastContactCount()), 7);
        // A write through the test value is read back through the live value, so both see the same
        // storage.
        QCOMPARE(DefaultsKey::liveValue()->get(SettingKeys::lastContactCount()), 7);
    }

    void liveValueIsOneClientOfTheKitLogger() {
        const auto live = DefaultsKey::liveValue();
        QCOMPARE(DefaultsKey::liveValue(), live);
        // Checks the live value's concrete type so its logger can be inspected.
        const auto* client = dynamic_cast<const DefaultsClient*>(live.get());
        QVERIFY(client);
        QCOMPARE(client->logger().subsystem(), QStringLiteral("com.kelvo.zulkit"));
        QCOMPARE(client->logger().category(), category);
    }

    // Straight on the store, so that the first test still sees the registry unbuilt.
    void init() { DefaultsStore::standard().removeAll(); }

    void kitKeysHaveTheirNamesAndDefaults() {
        const auto defaults = client();
        QCOMPARE(SettingKeys::uid().name(), "uid");
        // Reads of unset keys return each key's default; the check at the end shows that reading
        // stores nothing.
        QCOMPARE(defaults->get(SettingKeys::uid()), QString());
        QCOMPARE(SettingKeys::userOnboarded().name(), "userOnboarded");
        QCOMPARE(defaults->get(SettingKeys::userOnboarded()), false);
        QCOMPARE(SettingKeys::lastAppsCheckDate().name(), "lastAppsCheckDate");
        QCOMPARE(defaults->get(SettingKeys::lastAppsCheckDate()), Date::distantPast());
        QCOMPARE(SettingKeys::zulBaseURL().name(), "zulBaseURL");
        // Only the scheme is checked, so the exact default address is not fixed here.
        QCOMPARE(defaults->get(SettingKeys::zulBaseURL()).scheme(), "https");
        QCOMPARE(SettingKeys::lastContactCount().name(), "lastContactCount");
        QCOMPARE(defaults->get(SettingKeys::lastContactCount()), -1);
        QCOMPARE(SettingKeys::currentAppOpenCount().name(), "currentAppOpenCount");
        QCOMPARE(defaults->get(SettingKeys::currentAppOpenCount()), 0);
        QCOMPARE(SettingKeys::devModeEnabled().name(), "devModeEnabled");
        QCOMPARE(defaults->get(SettingKeys::devModeEnabled()), false);
        QCOMPARE(SettingKeys::configuredAppsBundleIDs().name(), "configuredAppsBundleIDs");
        QCOMPARE(defaults->get(SettingKeys::configuredAppsBundleIDs()), QStringList());
        QCOMPARE(SettingKeys::lastShownBuildNumber().name(), "lastShownBuildNumber");
        QCOMPARE(defaults->get(SettingKeys::lastShownBuildNumber()), -1);
        QCOMPARE(SettingKeys::macAppAsked().name(), "macAppAsked");
        QCOMPARE(defaults->get(SettingKeys::macAppAsked()), false);
        QCOMPARE(SettingKeys::contactsAuthorizationStatus().name(), "contactsAuthorizationStatus");
        QCOMPARE(defaults->get(SettingKeys::contactsAuthorizationStatus()), 0);
        // Nothing was written by reading.
        QVERIFY(DefaultsStore::standard().keys().isEmpty());
    }

    void setThenGetAndRemoveAll() {
        const auto defaults = client();
        defaults->set(QStringLiteral("A1B2"), SettingKeys::uid());
        defaults->set(true, SettingKeys::userOnboarded());
        // The fractional second must survive the round trip.
        defaults->set(Date(700000000.25), SettingKeys::lastAppsCheckDate());
        defaults->set(QUrl("https://zul.example.org/api"), SettingKeys::zulBaseURL());
        defaults->set(12, SettingKeys::lastContactCount());
        defaults->set(QStringList{"com.example.one", "com.example.two"},
                      SettingKeys::configuredAppsBundleIDs());

        QCOMPARE(defaults->get(SettingKeys::uid()), "A1B2");
        QCOMPARE(defaults->get(SettingKeys::userOnboarded()), true);
        QCOMPARE(defaults->get(SettingKeys::lastAppsCheckDate()), Date(700000000.25));
        QCOMPARE(defaults->get(SettingKeys::zulBaseURL()), QUrl("https://zul.example.org/api"));
        QCOMPARE(defaults->get(SettingKeys::lastContactCount()), 12);
        QCOMPARE(defaults->get(SettingKeys::configuredAppsBundleIDs()),
                 (QStringList{"com.example.one", "com.example.two"}));

        // After removeAll the store is empty, and every key falls back to its default.
        defaults->removeAll();
        QVERIFY(DefaultsStore::standard().keys().isEmpty());
        QCOMPARE(defaults->get(SettingKeys::uid()), QString());
        QCOMPARE(defaults->get(SettingKeys::userOnboarded()), false);
        QCOMPARE(defaults->get(SettingKeys::lastAppsCheckDate()), Date::distantPast());
        QCOMPARE(defaults->get(SettingKeys::zulBaseURL()), SettingKeys::zulBaseURL().defaultValue());
        QCOMPARE(defaults->get(SettingKeys::lastContactCount()), -1);
        QCOMPARE(defaults->get(SettingKeys::configuredAppsBundleIDs()), QStringList());
    }

    void updatesStartWithTheCurrentValue() {
        LogCapture log;
        QObject context;
        Recorder<std::int64_t> seen;
        // Subscribing delivers the current value at once, here the default −1, and logs it at
        // debug level.
        client()->updates(SettingKeys::lastContactCount()).subscribe(&context, seen.receiver());
        QCOMPARE(seen.values, QList<std::int64_t>{-1});
        QCOMPARE(log.texts(category), QStringList{"lastContactCount did change: -1"});
        QCOMPARE(log.entries(category).constFirst().level, LogLevel::Debug);
        // Both arguments are public.
        QCOMPARE(log.entries(category).constFirst().redactedText, "lastContactCount did change: -1");
    }

    void updatesDeliverARepeatedValueOnceButLogItTwice() {
        const auto defaults = client();
        LogCapture log;
        QObject context;
        Recorder<std::int64_t> seen;
        // The connection is kept so the subscription can be ended by hand further down.
        const auto connection =
            defaults->updates(SettingKeys::lastContactCount()).subscribe(&context, seen.receiver());
        defaults->set(5, SettingKeys::lastContactCount());
        defaults->set(5, SettingKeys::lastContactCount());
        defaults->set(9, SettingKeys::currentAppOpenCount()); // another key: not seen
        defaults->set(6, SettingKeys::lastContactCount());
        defaults->set(-1, SettingKeys::lastContactCount());
        // The second 5 is not delivered but is still logged, so logging happens before the
        // duplicate filter. −1 arrives again because it differs from the 6 before it.
        QCOMPARE(seen.values, (QList<std::int64_t>{-1, 5, 6, -1}));
        QCOMPARE(log.texts(category),
                 (QStringList{"lastContactCount did change: -1", "lastContactCount did change: 5",
                              "lastContactCount did change: 5", "lastContactCount did change: 6",
                              "lastContactCount did change: -1"}));

        // Each subscription removes its own duplicates; a new one starts afresh.
        Recorder<std::int64_t> later;
        // The new subscription gets −1 even though the first subscription's last value was also
        // −1.
        defaults->updates(SettingKeys::lastContactCount()).subscribe(&context, later.receiver());
        QCOMPARE(later.values, QList<std::int64_t>{-1});

        // Only the first subscription ends, so seen stays at 4 values while later receives 3.
        QObject::disconnect(connection);
        defaults->set(3, SettingKeys::lastContactCount());
        QCOMPARE(seen.values.size(), 4);
        QCOMPARE(later.values, (QList<std::int64_t>{-1, 3}));
    }

    void updatesDescribeEachKindOfValue() {
        const auto defaults = client();
        LogCapture log;
        QObject context;
        // Empty receivers: these subscriptions exist only to make the client log values of each
        // type.
        defaults->updates(SettingKeys::configuredAppsBundleIDs()).subscribe(&context, [](const QStringList&) {
        });
        defaults->set(QStringList{"a, b", "c"}, SettingKeys::configuredAppsBundleIDs());
        defaults->updates(SettingKeys::macAppAsked()).subscribe(&context, [](bool) {});
        defaults->set(Date(30.0), SettingKeys::lastAppsCheckDate());
        defaults->updates(SettingKeys::lastAppsCheckDate()).subscribe(&context, [](Date) {});
        defaults->updates(SettingKeys::zulBaseURL()).subscribe(&context, [](const QUrl&) {});
        // Lists are logged with each entry quoted, and bools as words. The date was set to 30
        // before subscribing, so it is logged as 30 seconds past the start of 2001 UTC.
        QCOMPARE(log.texts(category),
                 (QStringList{
                     "configuredAppsBundleIDs did change: []",
                     "configuredAppsBundleIDs did change: [\"a, b\", \"c\"]", "macAppAsked did change: false",
                     "lastAppsCheckDate did change: 2001-01-01 00:00:30 +0000",
                     "zulBaseURL did change: " + SettingKeys::zulBaseURL().defaultValue().toString()}));
    }

    void updatesWrittenOnAnotherThreadArriveOnTheSubscribersThread() {
        const auto defaults = client();
        QObject context;
        Recorder<bool> seen;
        defaults->updates(SettingKeys::devModeEnabled()).subscribe(&context, seen.receiver());
        // The write runs on a pool thread, and the retry waits because delivery reaches the
        // subscriber later on its own thread.
        QFuture<void> write =
            QtConcurrent::run([defaults] { defaults->set(true, SettingKeys::devModeEnabled()); });
        QTRY_COMPARE_WITH_TIMEOUT(seen.values, (QList<bool>{false, true}), 10000);
        write.waitForFinished();
        // Both the initial false and the written true arrive on the test thread.
        QCOMPARE(seen.threads, (QList<QThread*>{QThread::currentThread(), QThread::currentThread()}));
    }

    void updatesEndWithTheContext() {
        const auto defaults = client();
        Recorder<std::int64_t> seen;
        {
            // The context dies at the end of this block and takes the subscription with it, so the
            // later write of 40 is not seen.
            QObject context;
            defaults->updates(SettingKeys::lastShownBuildNumber()).subscribe(&context, seen.receiver());
        }
        defaults->set(40, SettingKeys::lastShownBuildNumber());
        QCOMPARE(seen.values, QList<std::int64_t>{-1});
    }

private:
    // Goes through the registry, so every test after the first uses the same test value built
    // there.
    static std::shared_ptr<const DefaultsProtocol> client() { return Dependencies::get<DefaultsKey>(); }
};

VELK_TEST_MAIN(DefaultsClientTest)
#include "tst_defaultsclient.moc"
