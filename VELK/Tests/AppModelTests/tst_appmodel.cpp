/*
 * Tests how AppModel checks Full Disk Access and address-book access and derives its gate from the
 * two. Each test builds a Fixture, which points the home folder, the message grouping service and
 * the Full Disk Access authorizer at test doubles. Address-book access is steered by whether the
 * fixture makes the folder and by overridden file-access objects. StatusScript can hold status
 * queries until it is released, and GatedFileAccess can hold off-thread reads until it is opened,
 * so tests can keep checks overlapping and count them. Console output is captured and compared
 * line by line, since each check prints each status it queries.
 */
#include "appmodel.h"
#include "console.h"
#include "contactsfileaccess.h"
#include "groupingfixtures.h"
#include "messagegroupsfetcher.h"
#include "viewharness.h"

#include <QCoroSignal>
#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>

#include <QThread>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

using namespace GroupingFixtures;
using Contacts::AuthorizationStatus;

namespace {

// The Full Disk Access status operation as a test plays it: one answer for every
// call, optionally held until the test releases the waiting callers.
class StatusScript : public QObject {
    Q_OBJECT
public:
    // Read when a held query resumes, not when it starts, so changing it before release changes
    // what the waiting callers get.
    FullDiskAccessStatus answer = FullDiskAccessStatus::authorized;
    bool hold = false;
    // Counted as each query starts and before any hold, so a held query is already counted.
    int calls = 0;

    void release() {
        // Cleared before the signal, so queries that start after release no longer wait.
        hold = false;
        Q_EMIT released();
    }

Q_SIGNALS:
    void released();
};

QCoro::Task<FullDiskAccessStatus> scriptedStatus(StatusScript* script) {
    ++script->calls;
    // Waits only while holding, and resumes on the next released emission.
    if (script->hold)
        co_await qCoro(script, &StatusScript::released);
    co_return script->answer;
}

class FixedFileAccess final : public Contacts::FileAccess {
public:
    explicit FixedFileAccess(int error) : m_error(error) {}
    // Every read answers the same stored value, whatever the path or flag.
    int readAccess(const QString&, bool) const override { return m_error; }

private:
    int m_error;
};

// Address-book access that grants everything, but makes the access request (which
// asks off the main thread) wait until the test opens the gate.
class GatedFileAccess final : public Contacts::FileAccess {
public:
    int readAccess(const QString&, bool) const override {
        // Only reads off the main thread wait. A read on the main thread passes straight through,
        // so it never blocks the event loop that the test spins.
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            std::unique_lock lock(m_mutex);
            // Counted before waiting, so the test can see how many requests are held at the gate.
            ++m_waiting;
            // Bounded, so a failed test cannot leave a pool thread stuck.
            m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_open; });
        }
        return 0;
    }

    int waiting() const {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }

    void open() {
        std::lock_guard lock(m_mutex);
        // notify_all wakes every held reader, and each one checks m_open again under the lock
        // before it returns.
        m_open = true;
        m_changed.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    // Mutable because readAccess is const but must count its callers.
    mutable int m_waiting = 0;
    bool m_open = false;
};

// A home whose address-book folder the test prepares, a grouping service over a
// reader that finds nothing, and a Full Disk Access answer the test sets.
struct Fixture {
    TestSupport::ScopedHome home;
    std::shared_ptr<FakeReader> reader = std::make_shared<FakeReader>();
    Dependencies::Override<MessagesFetcherKey> readerOverride{makeFetcher(reader)};
    std::unique_ptr<MessageGroupsFetcher> fetcher;
    // Optional, so the override can be made in the constructor body once the fetcher it points at
    // exists. As a later member it is also destroyed before the fetcher.
    std::optional<Dependencies::Override<MessageGroupsFetcherDependency>> fetcherOverride;
    StatusScript script;
    std::optional<Dependencies::Override<FullDiskAccessAuthorizerKey>> authorizerOverride;
    ConsoleCapture console;

    Fixture() {
        home.makePath(QStringLiteral("Library/Messages"));
        fetcher = std::make_unique<MessageGroupsFetcher>(QStringLiteral("~/Library/Messages/"), 0.05);
        fetcherOverride.emplace(fetcher.get());
        FullDiskAccessAuthorizer authorizer;
        // Captures the script's address. The script lives in the fixture, which each test declares
        // before its model.
        authorizer._authorizationStatus = [script = &script] { return scriptedStatus(script); };
        authorizerOverride.emplace(std::move(authorizer));
    }

    // Making the address-book folder is all the grant amounts to here; without it the status stays
    // notDetermined, as the folder-absent row shows.
    void grantContacts() const { home.makePath(QStringLiteral(".local/share/contacts")); }

    // Waits until the checks under way have printed `lines` lines between them.
    void waitForLines(int lines) const { QTRY_COMPARE_WITH_TIMEOUT(console.lines().size(), lines, 10000); }
};

} // namespace

class AppModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsOutRequestingPermissionsBeforeItsCheckRuns() {
        Fixture f;
        AppModel model;
        QCOMPARE(model.fullDiskAccess(), FullDiskAccessStatus::notDetermined);
        QCOMPARE(model.contactsAccess(), AuthorizationStatus::notDetermined);
        QCOMPARE(model.appState(), AppModel::AppState::requestingPermissions);
        QVERIFY(model.hiveViewModel());
        // The hive view model is owned by the app model through its QObject parent.
        QCOMPARE(model.hiveViewModel()->parent(), &model);
        // The check is started, not run, by the initialiser.
        QCOMPARE(f.script.calls, 0);
        QVERIFY(f.console.lines().isEmpty());
    }

    void bothGrantsAtLaunch() {
        Fixture f;
        f.grantContacts();
        auto access = std::make_shared<GatedFileAccess>();
        Dependencies::Override<Contacts::FileAccessKey> useAccess(access);
        // Held so that the launch check and the model's own check overlap at the first query.
        f.script.hold = true;
        AppModel model;
        QSignalSpy appStates(&model, &AppModel::appStateChanged);

        // The launch check and the model's own check both find nothing authorized
        // yet, so both query and both print.
        auto launchCheck = model.checkPermissions();
        // Both checks are held here, so neither has stored an answer that would let the other skip
        // its query.
        QTRY_COMPARE_WITH_TIMEOUT(f.script.calls, 2, 10000);
        f.script.release();
        // Once released, each check moves on to the address book and waits at the gate. Two
        // waiters show that the two requests overlap.
        QTRY_COMPARE_WITH_TIMEOUT(access->waiting(), 2, 10000);
        access->open();
        TestSupport::await(std::move(launchCheck));
        // Four lines in all: each check prints its two statuses.
        f.waitForLines(4);

        // Both Full Disk Access lines come before either address-book line, because the two checks
        // were held together at each stage.
        QCOMPARE(f.console.lines(),
                 (QStringList{"fullDiskAccess: authorized", "fullDiskAccess: authorized",
                              "contactsAccess: authorized", "contactsAccess: authorized"}));
        QCOMPARE(model.fullDiskAccess(), FullDiskAccessStatus::authorized);
        QCOMPARE(model.contactsAccess(), AuthorizationStatus::authorized);
        QCOMPARE(model.appState(), AppModel::AppState::authorized);
        // Every assignment of either status re-derives the gate.
        QCOMPARE(appStates.size(), 4);
    }

    void aCheckQueriesOnlyWhatIsNotAuthorizedYet() {
        Fixture f;
        f.grantContacts();
        AppModel model;
        {
            // The refusing override lasts only for this block. After it ends, the default file
            // access reads the folder that grantContacts made.
            Dependencies::Override<Contacts::FileAccessKey> refuse(std::make_shared<FixedFileAccess>(EACCES));
            // The model's own check, started when it was built, prints both statuses once.
            f.waitForLines(2);
            QCOMPARE(f.console.lines(),
                     (QStringList{"fullDiskAccess: authorized", "contactsAccess: denied"}));
            f.console.clear();

            // Full Disk Access is authorized already: only the address book is asked again.
            TestSupport::await(model.checkPermissions());
            // Still one query in all: the Full Disk Access status was already authorized and was
            // not asked again.
            QCOMPARE(f.script.calls, 1);
            QCOMPARE(f.console.lines(), QStringList{"contactsAccess: denied"});
            f.console.clear();
        }
        // With the override gone, the folder is readable, so the address book turns authorized and
        // the gate opens.
        TestSupport::await(model.checkPermissions());
        QCOMPARE(f.console.lines(), QStringList{"contactsAccess: authorized"});
        QCOMPARE(model.appState(), AppModel::AppState::authorized);
        f.console.clear();

        // Both authorized: a further check does nothing at all.
        TestSupport::await(model.checkPermissions());
        // The count is unchanged and nothing is printed: with both statuses authorized, neither is
        // queried.
        QCOMPARE(f.script.calls, 1);
        QVERIFY(f.console.lines().isEmpty());
    }

    void contactsStatusIsReadAfterTheRequest_data() {
        QTest::addColumn<int>("folderError"); // -1: the real folder, absent
        QTest::addColumn<bool>("makeFolder");
        QTest::addColumn<AuthorizationStatus>("expected");
        QTest::newRow("folder present") << 0 << true << AuthorizationStatus::authorized;
        QTest::newRow("folder absent") << -1 << false << AuthorizationStatus::notDetermined;
        QTest::newRow("read refused") << EACCES << true << AuthorizationStatus::denied;
        // The request fails outright; its error is dropped and the status decides.
        QTest::newRow("request fails") << EIO << true << AuthorizationStatus::denied;
    }
    void contactsStatusIsReadAfterTheRequest() {
        QFETCH(int, folderError);
        QFETCH(bool, makeFolder);
        QFETCH(AuthorizationStatus, expected);
        Fixture f;
        if (makeFolder)
            f.grantContacts();
        std::optional<Dependencies::Override<Contacts::FileAccessKey>> access;
        // Only positive error numbers install a fixed answer. Rows 0 and -1 leave the default
        // access reading the folder, present or absent.
        if (folderError > 0)
            access.emplace(std::make_shared<FixedFileAccess>(folderError));
        AppModel model;

        // The model's own check prints both statuses, and the address-book line comes last.
        f.waitForLines(2);
        QCOMPARE(model.contactsAccess(), expected);
        QCOMPARE(f.console.lines().last(), "contactsAccess: " + Contacts::statusText(expected));
        // Only an authorized address book opens the gate, since Full Disk Access is authorized by
        // the script's default answer.
        const auto gate = expected == AuthorizationStatus::authorized
                              ? AppModel::AppState::authorized
                              : AppModel::AppState::requestingPermissions;
        QCOMPARE(model.appState(), gate);
    }

    void contactsDeniedKeepsRequestingPermissions() {
        Fixture f;
        f.grantContacts();
        Dependencies::Override<Contacts::FileAccessKey> access(std::make_shared<FixedFileAccess>(EACCES));
        AppModel model;
        f.waitForLines(2);
        QCOMPARE(model.fullDiskAccess(), FullDiskAccessStatus::authorized);
        QCOMPARE(model.contactsAccess(), AuthorizationStatus::denied);

        // The spy is made after the checks, so it counts only what the refresh does.
        QSignalSpy appStates(&model, &AppModel::appStateChanged);
        model.refreshAppState();
        QCOMPARE(model.appState(), AppModel::AppState::requestingPermissions);
        // The refresh emits nothing while the gate stays closed.
        QCOMPARE(appStates.size(), 0);
    }

    void aGrantGivenAfterTheChecksWaitsForTheNextLaunch() {
        Fixture f;
        f.grantContacts();
        // A denied Full Disk Access answer keeps the gate closed whatever the address book says.
        f.script.answer = FullDiskAccessStatus::denied;
        AppModel model;
        f.waitForLines(2);
        QCOMPARE(model.fullDiskAccess(), FullDiskAccessStatus::denied);
        const int queries = f.script.calls;

        // The script would now answer authorized, but refreshAppState does not ask: the stored
        // status and the query count stay as the first check left them.
        f.script.answer = FullDiskAccessStatus::authorized;
        model.refreshAppState();
        QCOMPARE(model.fullDiskAccess(), FullDiskAccessStatus::denied);
        QCOMPARE(model.appState(), AppModel::AppState::requestingPermissions);
        QCOMPARE(f.script.calls, queries);
    }

    void updateAppState_data() {
        QTest::addColumn<FullDiskAccessStatus>("fullDiskAccess");
        QTest::addColumn<AuthorizationStatus>("contactsAccess");
        QTest::addColumn<AppModel::AppState>("expected");
        QTest::newRow("both authorized") << FullDiskAccessStatus::authorized
                                         << AuthorizationStatus::authorized << AppModel::AppState::authorized;
        QTest::newRow("contacts denied") << FullDiskAccessStatus::authorized << AuthorizationStatus::denied
                                         << AppModel::AppState::requestingPermissions;
        QTest::newRow("disk access limited")
            << FullDiskAccessStatus::limited << AuthorizationStatus::authorized
            << AppModel::AppState::requestingPermissions;
        QTest::newRow("contacts limited") << FullDiskAccessStatus::authorized << AuthorizationStatus::limited
                                          << AppModel::AppState::requestingPermissions;
        QTest::newRow("disk access undetermined")
            << FullDiskAccessStatus::notDetermined << AuthorizationStatus::authorized
            << AppModel::AppState::requestingPermissions;
    }
    void updateAppState() {
        QFETCH(FullDiskAccessStatus, fullDiskAccess);
        QFETCH(AuthorizationStatus, contactsAccess);
        QFETCH(AppModel::AppState, expected);
        Fixture f;
        AppModel model;
        QSignalSpy appStates(&model, &AppModel::appStateChanged);
        model.updateAppState(fullDiskAccess, contactsAccess);
        QCOMPARE(model.appState(), expected);
        // The same pair again is assigned again.
        model.updateAppState(fullDiskAccess, contactsAccess);
        // Two signals, one for each call, even though the second call changes nothing.
        QCOMPARE(appStates.size(), 2);
    }

    void theGateFollowsEveryAssignmentButRefreshOnlyOpensIt() {
        Fixture f;
        AppModel model;
        model.setFullDiskAccess(FullDiskAccessStatus::authorized);
        QCOMPARE(model.appState(), AppModel::AppState::requestingPermissions);
        model.setContactsAccess(AuthorizationStatus::authorized);
        QCOMPARE(model.appState(), AppModel::AppState::authorized);
        // The gate closes again as soon as either status leaves authorized.
        model.setContactsAccess(AuthorizationStatus::denied);
        QCOMPARE(model.appState(), AppModel::AppState::requestingPermissions);

        model.setContactsAccess(AuthorizationStatus::authorized);
        // updateAppState sets the gate from its arguments without storing them as the statuses.
        // The refresh below derives the gate again from the stored pair, which is still both
        // authorized.
        model.updateAppState(FullDiskAccessStatus::denied, AuthorizationStatus::denied);
        QCOMPARE(model.appState(), AppModel::AppState::requestingPermissions);
        model.refreshAppState();
        QCOMPARE(model.appState(), AppModel::AppState::authorized);
    }

    void aModelDestroyedDuringItsCheckIsLeftAlone() {
        Fixture f;
        f.grantContacts();
        f.script.hold = true;
        auto model = std::make_unique<AppModel>();
        auto launchCheck = model->checkPermissions();
        // The query has already started, synchronously, and is held.
        QCOMPARE(f.script.calls, 1);
        // Destroyed while the query waits. After release the check must neither touch the model
        // nor print anything.
        model.reset();
        f.script.release();
        TestSupport::await(std::move(launchCheck));
        QVERIFY(f.console.lines().isEmpty());
    }

    void qmlReadsTheStatusesAndFollowsTheirChanges() {
        Fixture f;
        AppModel model;
        ViewHarness harness;
        QQuickItem* view =
            harness.loadText("import QtQuick\n"
                             "Item {\n"
                             "    required property QtObject appModel\n"
                             "    readonly property int fullDiskAccess: appModel.fullDiskAccess\n"
                             "    readonly property int contactsAccess: appModel.contactsAccess\n"
                             "    readonly property int appState: appModel.appState\n"
                             "    readonly property bool hasHive: appModel.hiveViewModel !== null\n"
                             "}\n",
                             {{QStringLiteral("appModel"), QVariant::fromValue(&model)}});
        QVERIFY(view);
        // The hive view model is reachable from QML and is never null.
        QVERIFY(view->property("hasHive").toBool());

        // The bindings follow every assignment.
        model.setFullDiskAccess(FullDiskAccessStatus::denied);
        model.setContactsAccess(AuthorizationStatus::restricted);
        QCOMPARE(view->property("fullDiskAccess").toInt(), int(FullDiskAccessStatus::denied));
        // The address-book status is compared to literal integers here, so changing the enum's
        // values breaks this test.
        QCOMPARE(view->property("contactsAccess").toInt(), 1);
        QCOMPARE(view->property("appState").toInt(), int(AppModel::AppState::requestingPermissions));
        model.setFullDiskAccess(FullDiskAccessStatus::authorized);
        model.setContactsAccess(AuthorizationStatus::authorized);
        QCOMPARE(view->property("fullDiskAccess").toInt(), int(FullDiskAccessStatus::authorized));
        QCOMPARE(view->property("contactsAccess").toInt(), 3);
        // The gate's binding opens only after the second assignment, once both statuses are
        // authorized.
        QCOMPARE(view->property("appState").toInt(), int(AppModel::AppState::authorized));
    }
};

VELK_GUI_TEST_MAIN(AppModelTest)
#include "tst_appmodel.moc"
