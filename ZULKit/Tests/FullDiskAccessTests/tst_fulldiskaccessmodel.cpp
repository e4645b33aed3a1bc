/*
 * Checks that FullDiskAccessModel starts watching the registered FullDiskAccessAuthorizer as soon
 * as it is constructed, and passes each polled status to its callback. The tests register a live
 * authorizer built around a scripted, counted probe. They use the probe's shared_ptr use count to
 * tell when the poller has let go. Watching goes on after the model is deleted. Each request,
 * whether awaited or started without waiting, opens the privacy pane through the recorded
 * workspace.
 */
#include "fulldiskaccessmodel.h"
#include "testsupport.h"
#include "workspace.h"

#include <memory>
#include <mutex>

using namespace std::chrono_literals;
using Statuses = QList<FullDiskAccessStatus>;

namespace {

// A scripted probe (then `denied` forever); the pollers hold it, so its use count
// tells when watching has ended.
struct ProbeScript {
    std::mutex mutex;
    Statuses answers;
    int calls = 0;
};

// The lambda captures the shared_ptr by value, so the authorizer and every poller that copies the
// probe raise its use count.
FullDiskAccessAuthorizer scriptedAuthorizer(const std::shared_ptr<ProbeScript>& script) {
    return FullDiskAccessAuthorizer::makeLive(
        [script] {
            std::lock_guard lock(script->mutex);
            return script->answers.value(script->calls++, FullDiskAccessStatus::denied);
        },
        10ms);
}

} // namespace

class FullDiskAccessModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void callbackGetsEveryStatusUntilTheGrant_data() {
        QTest::addColumn<Statuses>("answers");
        QTest::newRow("already granted: exactly once") << Statuses{FullDiskAccessStatus::authorized};
        QTest::newRow("granted later: every poll, repeats included")
            << Statuses{FullDiskAccessStatus::denied, FullDiskAccessStatus::denied,
                        FullDiskAccessStatus::notDetermined, FullDiskAccessStatus::authorized};
    }
    void callbackGetsEveryStatusUntilTheGrant() {
        QFETCH(Statuses, answers);
        auto script = std::make_shared<ProbeScript>();
        script->answers = answers;
        Dependencies::Override<FullDiskAccessAuthorizerKey> authorizer(scriptedAuthorizer(script));
        // The count with the authorizer registered but no poller running is the baseline the test
        // waits to return to.
        const long heldByAuthorizer = script.use_count();

        Statuses received;
        {
            // No start call is made: building the model is enough to begin watching.
            FullDiskAccessModel model([&received](FullDiskAccessStatus status) { received.append(status); });
            QTRY_COMPARE_WITH_TIMEOUT(received.size(), answers.size(), 10000);
        }
        // Watching has ended (its poller let go of the probe) and nothing more came.
        QTRY_COMPARE_WITH_TIMEOUT(script.use_count(), heldByAuthorizer, 10000);
        // Compared only after the poller has released the probe, so any status sent after
        // authorized would show up here.
        QCOMPARE(received, answers);
    }

    void watchingOutlivesTheModel() {
        auto script = std::make_shared<ProbeScript>();
        script->answers = {FullDiskAccessStatus::denied, FullDiskAccessStatus::authorized};
        Dependencies::Override<FullDiskAccessAuthorizerKey> authorizer(scriptedAuthorizer(script));

        auto received = std::make_shared<Statuses>();
        // The model is deleted at once. The callback owns a copy of the shared_ptr, so received
        // stays valid for the statuses that still arrive.
        delete new FullDiskAccessModel([received](FullDiskAccessStatus status) { received->append(status); });

        QTRY_COMPARE_WITH_TIMEOUT(*received, script->answers, 10000);
    }

    void everyRequestOpensThePrivacyPane() {
        auto workspace = std::make_shared<RecordingWorkspace>();
        Dependencies::Override<WorkspaceKey> useWorkspace(workspace);
        Dependencies::Override<FullDiskAccessAuthorizerKey> authorizer(
            scriptedAuthorizer(std::make_shared<ProbeScript>()));
        FullDiskAccessModel model([](FullDiskAccessStatus) {});

        TestSupport::await(model.requestAuthorization());
        model.startAuthorizationRequest();
        // The start calls do not wait, so the check below retries until all three openings are
        // recorded.
        model.startAuthorizationRequest();

        const QUrl pane(QString::fromLatin1(FullDiskAccessAuthorizer::privacySettingsAddress));
        QTRY_COMPARE_WITH_TIMEOUT(workspace->openedURLs(), QList<QUrl>({pane, pane, pane}), 10000);
    }
};

VELK_TEST_MAIN(FullDiskAccessModelTest)
#include "tst_fulldiskaccessmodel.moc"
