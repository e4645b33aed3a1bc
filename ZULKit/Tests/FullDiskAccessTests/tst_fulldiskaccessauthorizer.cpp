/*
 * Checks FullDiskAccessAuthorizer, both the default instance and live instances made by makeLive
 * from a probe function and a 10 ms poll interval. Most tests use a shared ProbeScript whose
 * answers are read in order and whose calls are counted, so a test can tell how often and on which
 * thread the authorizer probed. Each observeAuthorizationStatus stream is read with collect, which
 * may cut it short. The probe's shared_ptr use count shows whether a poller still holds the probe.
 * RecordingWorkspace, installed through Dependencies::Override, records the URLs that
 * requestAuthorization opens.
 */
#include "fulldiskaccessauthorizer.h"
#include "testsupport.h"
#include "workspace.h"

#include <QFile>
#include <QThread>

#include <memory>
#include <mutex>

using namespace std::chrono_literals;
using Statuses = QList<FullDiskAccessStatus>;

namespace {

// A probe that answers from a script (then `denied` forever) and counts its calls.
// The authorizer and every poller hold it, so its use count tells when a poller is gone.
struct ProbeScript {
    // Guards all of the fields below, because the probe runs on poller threads while the test
    // thread reads callCount.
    std::mutex mutex;
    Statuses answers;
    int calls = 0;
    QThread* lastThread = nullptr;

    int callCount() {
        std::lock_guard lock(mutex);
        return calls;
    }
};

FullDiskAccessAuthorizer::Probe scriptedProbe(const std::shared_ptr<ProbeScript>& script) {
    return [script] {
        std::lock_guard lock(script->mutex);
        script->lastThread = QThread::currentThread();
        // QList::value gives denied once the script runs out. For example, with answers
        // {authorized} the first call returns authorized and sets calls to 1, and every later call
        // returns denied.
        return script->answers.value(script->calls++, FullDiskAccessStatus::denied);
    };
}

// Reads a stream until it ends or `limit` elements arrived, then drops it.
QCoro::Task<Statuses> collect(QCoro::AsyncGenerator<FullDiskAccessStatus> stream, int limit = 1000) {
    // The generator is taken by value, so it is destroyed when this coroutine ends. Breaking early
    // is how the tests drop a stream.
    Statuses seen;
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
        seen.append(*it);
        // The limit only matters for a stream that never sends authorized. For example, an empty
        // script gives denied forever.
        if (seen.size() == limit)
            break;
    }
    co_return seen;
}

} // namespace

class FullDiskAccessAuthorizerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultInstanceIsInert() {
        auto workspace = std::make_shared<RecordingWorkspace>();
        Dependencies::Override<WorkspaceKey> useWorkspace(workspace);
        const FullDiskAccessAuthorizer authorizer;

        // The default instance has no probe or poller: it reports notDetermined, opens no URL, and
        // its stream ends with no elements.
        QCOMPARE(TestSupport::await(authorizer.authorizationStatus()), FullDiskAccessStatus::notDetermined);
        TestSupport::await(authorizer.requestAuthorization());
        QVERIFY(workspace->openedURLs().isEmpty());
        QCOMPARE(TestSupport::await(collect(authorizer.observeAuthorizationStatus())), Statuses{});
    }

    void statusIsProbedOffTheCallingThread() {
        auto script = std::make_shared<ProbeScript>();
        script->answers = {FullDiskAccessStatus::authorized};
        const auto authorizer = FullDiskAccessAuthorizer::makeLive(scriptedProbe(script), 10ms);

        QCOMPARE(TestSupport::await(authorizer.authorizationStatus()), FullDiskAccessStatus::authorized);
        // A single status query probes exactly once, and it does so on a thread other than the
        // caller's.
        QCOMPARE(script->callCount(), 1);
        QVERIFY(script->lastThread != QThread::currentThread());
    }

    void requestOpensThePrivacyPaneEachTime() {
        auto workspace = std::make_shared<RecordingWorkspace>();
        // The workspace refuses to open URLs, yet requestAuthorization still completes, and the
        // second call still opens the pane again.
        workspace->setAccepts(false);
        Dependencies::Override<WorkspaceKey> useWorkspace(workspace);
        const auto authorizer =
            FullDiskAccessAuthorizer::makeLive(scriptedProbe(std::make_shared<ProbeScript>()), 10ms);

        TestSupport::await(authorizer.requestAuthorization());
        TestSupport::await(authorizer.requestAuthorization());

        const QUrl pane(
            QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"));
        QCOMPARE(workspace->openedURLs(), QList<QUrl>({pane, pane}));
        // Ties the expected URL to the public privacySettingsAddress constant.
        QCOMPARE(pane.toString(), QString::fromLatin1(FullDiskAccessAuthorizer::privacySettingsAddress));
    }

    void observeYieldsEveryAnswerUntilAuthorized_data() {
        QTest::addColumn<Statuses>("answers");
        QTest::newRow("already granted") << Statuses{FullDiskAccessStatus::authorized};
        QTest::newRow("granted while watching") << Statuses{
            FullDiskAccessStatus::denied, FullDiskAccessStatus::denied, FullDiskAccessStatus::notDetermined,
            FullDiskAccessStatus::notDetermined, FullDiskAccessStatus::authorized};
    }
    void observeYieldsEveryAnswerUntilAuthorized() {
        QFETCH(Statuses, answers);
        auto script = std::make_shared<ProbeScript>();
        script->answers = answers;
        const auto authorizer = FullDiskAccessAuthorizer::makeLive(scriptedProbe(script), 10ms);

        // Repeated answers are delivered as they are; the stream ends after `authorized`.
        QCOMPARE(TestSupport::await(collect(authorizer.observeAuthorizationStatus())), answers);
        // The probe count equals the number of answers, so no probe happens after authorized. In
        // the second row that is five answers and five calls.
        QCOMPARE(script->callCount(), answers.size());
    }

    void answersWaitForASlowReader() {
        auto script = std::make_shared<ProbeScript>();
        script->answers = {FullDiskAccessStatus::denied, FullDiskAccessStatus::notDetermined,
                           FullDiskAccessStatus::authorized};
        const auto authorizer = FullDiskAccessAuthorizer::makeLive(scriptedProbe(script), 10ms);

        auto stream = authorizer.observeAuthorizationStatus();
        // The poller runs before anyone reads.
        QTRY_COMPARE_WITH_TIMEOUT(script->callCount(), 3, 10000);
        QCOMPARE(TestSupport::await(collect(std::move(stream))), script->answers);
    }

    void everyCallHasItsOwnPoller() {
        auto script = std::make_shared<ProbeScript>();
        script->answers = {FullDiskAccessStatus::authorized, FullDiskAccessStatus::authorized};
        const auto authorizer = FullDiskAccessAuthorizer::makeLive(scriptedProbe(script), 10ms);

        auto first = authorizer.observeAuthorizationStatus();
        auto second = authorizer.observeAuthorizationStatus();
        QCOMPARE(TestSupport::await(collect(std::move(first))), Statuses{FullDiskAccessStatus::authorized});
        QCOMPARE(TestSupport::await(collect(std::move(second))), Statuses{FullDiskAccessStatus::authorized});
        // Each stream takes its own first probe answer: two streams, two calls, and each ends
        // after its authorized.
        QCOMPARE(script->callCount(), 2);
    }

    void droppedStreamStopsItsPoller() {
        auto script = std::make_shared<ProbeScript>();
        const auto authorizer = FullDiskAccessAuthorizer::makeLive(scriptedProbe(script), 10ms);
        // Taken after makeLive, this count covers the test's own pointer plus the authorizer's
        // copy, but no poller.
        const long heldWithoutPoller = script.use_count();

        // With an empty script the probe answers denied forever, so only the limit of 2 ends the
        // read.
        QCOMPARE(TestSupport::await(collect(authorizer.observeAuthorizationStatus(), 2)),
                 Statuses({FullDiskAccessStatus::denied, FullDiskAccessStatus::denied}));
        // The stream is gone; its poller notices at its next pass and lets go of the probe.
        QTRY_COMPARE_WITH_TIMEOUT(script.use_count(), heldWithoutPoller, 10000);
    }

    void registryGivesTheRealProbe() {
        // The test runs only when this system-level file is absent.
        if (QFile::exists(QStringLiteral("/Library/Preferences/com.apple.TimeMachine.plist")))
            QSKIP("this machine has a Time Machine preferences file");
        // ScopedHome gives the real probe an empty home, where it reports notDetermined.
        TestSupport::ScopedHome home;
        const FullDiskAccessAuthorizer authorizer = Dependencies::get<FullDiskAccessAuthorizerKey>();
        QCOMPARE(TestSupport::await(authorizer.authorizationStatus()), FullDiskAccessStatus::notDetermined);

        home.makePath(QStringLiteral("Library/Safari"));
        QFile cloudTabs(home.filePath(QStringLiteral("Library/Safari/CloudTabs.db")));
        QVERIFY(cloudTabs.open(QIODevice::WriteOnly));
        // An empty file at that path under the scoped home is enough for the probe to report
        // authorized.
        cloudTabs.close();
        QCOMPARE(TestSupport::await(authorizer.authorizationStatus()), FullDiskAccessStatus::authorized);
    }
};

VELK_TEST_MAIN(FullDiskAccessAuthorizerTest)
#include "tst_fulldiskaccessauthorizer.moc"
