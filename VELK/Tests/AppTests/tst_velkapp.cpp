/*
 * Tests the application object against a fake shell and a recording environment whose alert,
 * terminate and about-panel callbacks each append an entry to one list, so every test compares the
 * exact calls in order. Each test builds an AppFixture first, then a VELKApp, and drives it
 * through its menu, its reset, POSIX signals, key presses or the real event loop. One test uses
 * the live environment's alert box, and one lets the live terminate end the event loop so the
 * analytics events sent on the way out can be checked.
 */
#include "alertcheck.h"
#include "appdelegate.h"
#include "appfixture.h"
#include "appsettingkeys.h"
#include "configurationkeys.h"
#include "defaults.h"
#include "loopbackserver.h"
#include "settingsmenustate.h"
#include "standardupdatercontroller.h"
#include "updatealerts.h"
#include "updater.h"
#include "updatesettings.h"
#include "velkapp.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>

#include <csignal>

namespace {

// What the fake environment was asked to do, in order.
struct Recorded {
    // Entries are "alert: message | text | button", "terminate" or "about"; tests compare the
    // whole list, so both the count and the order of calls matter.
    QStringList calls;
    // Runs inside showAlert after the alert's entry is recorded, so a test can act while the alert
    // is up; by default it does nothing.
    std::function<void()> duringAlert = [] {};
};

// The callbacks capture `recorded` by reference, so it must outlive the VELKApp given this
// environment; each test declares it before the app.
VELKApp::Environment recordingEnvironment(Recorded& recorded) {
    VELKApp::Environment environment;
    environment.showAlert = [&recorded](const QString& message, const QString& text, const QString& button) {
        recorded.calls.append(QStringLiteral("alert: %1 | %2 | %3").arg(message, text, button));
        recorded.duringAlert();
    };
    environment.terminate = [&recorded] { recorded.calls.append(QStringLiteral("terminate")); };
    environment.showAboutPanel = [&recorded] { recorded.calls.append(QStringLiteral("about")); };
    return environment;
}

// What the analytics service received, one entry per event: its name and "source".
QStringList receivedEvents(const LoopbackServer& service) {
    QStringList events;
    for (const RecordedRequest& request : service.requests()) {
        // Each request body is read as a JSON array of events, and each event gives "name source",
        // for example "App Exited AppDelegate"; a body that is not an array adds nothing.
        for (const QJsonValue& event : QJsonDocument::fromJson(request.body).array())
            events.append(event[QLatin1String("event")].toString() + QLatin1Char(' ') +
                          event[QLatin1String("properties")][QLatin1String("source")].toString());
    }
    return events;
}

QStringList menuTexts(const QMenu& menu) {
    QStringList texts;
    // Separators become "---", so a whole menu layout compares as one list.
    for (const QAction* action : menu.actions())
        texts.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

} // namespace

class VELKAppTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void launchesTheDelegateAndStartsTheUpdater() {
        AppFixture f;
        ConsoleCapture console;
        Recorded recorded;
        auto shell = std::make_unique<AppFakes::FakeShell>();
        AppFakes::FakeShell* desktop = shell.get();
        VELKApp app(std::move(shell), recordingEnvironment(recorded));

        // The updater is already started when the constructor returns, while the console notice
        // below needs the event loop.
        QVERIFY(updaterController);
        QVERIFY(updaterController->updater()->isStarted());
        // The launch notice comes once the event loop runs.
        QVERIFY(!console.lines().contains("Setting up application"));
        // QTRY spins the event loop until the window is brought to the front, for up to 10
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(console.lines().contains("· window to front"), 10000);
        QCOMPARE(desktop->applicationMenu, app.applicationMenu());
    }

    void withoutATrayClosingTheWindowEndsTheApplication() {
        AppFixture f;
        ConsoleCapture console;
        Recorded recorded;
        // The shell is built with false here, the set-up this test's name describes; closing its
        // window must then record one terminate and no alert.
        auto shell = std::make_unique<AppFakes::FakeShell>(false);
        AppFakes::FakeShell* desktop = shell.get();
        VELKApp app(std::move(shell), recordingEnvironment(recorded));
        QTRY_VERIFY_WITH_TIMEOUT(console.lines().contains("· window to front"), 10000);
        desktop->window->close();
        // The application's normal way out, the one its Quit command and reset take.
        QCOMPARE(recorded.calls, QStringList{"terminate"});
    }

    // The application's commands, then the desktop's own way out behind a divider.
    void theApplicationMenu() {
        AppFixture f;
        Recorded recorded;
        VELKApp app(std::make_unique<AppFakes::FakeShell>(), recordingEnvironment(recorded));
        const QMenu& menu = *app.applicationMenu();
        // Positions 0 to 5 are About, Check, divider, Reset, divider, Quit; the shortcut, role and
        // trigger checks below index into this layout.
        QCOMPARE(menuTexts(menu), (QStringList{"About VELK", "Check for Updates\u2026", "---",
                                               "Reset UserDefaults", "---", "Quit VELK"}));
        QCOMPARE(menu.actions().at(3)->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_R));
        QCOMPARE(menu.actions().at(5)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        // QuitRole lets Qt's menu-role handling treat this action as the application's quit item.
        QCOMPARE(menu.actions().at(5)->menuRole(), QAction::QuitRole);

        menu.actions().at(0)->trigger();
        QCOMPARE(recorded.calls, QStringList{"about"});
        // Only the prefix is checked, so the version that follows may be anything.
        QVERIFY(VELKApp::aboutText().startsWith("VELK\nVersion "));
        // Quit VELK takes the application's normal way out, as Quit and the reset do.
        menu.actions().at(5)->trigger();
        QCOMPARE(recorded.calls, (QStringList{"about", "terminate"}));
    }

    void checkForUpdatesFollowsTheUpdater() {
        AppFixture f;
        Recorded recorded;
        VELKApp app(std::make_unique<AppFakes::FakeShell>(), recordingEnvironment(recorded));
        QAction* check = app.applicationMenu()->actions().at(1);
        Updater* updater = updaterController->updater();
        QVERIFY(updater->canCheckForUpdates());
        QVERIFY(check->isEnabled());

        // While a check is under way (its alert held open) no other may start.
        auto alerts = std::static_pointer_cast<RecordingUpdateAlerts>(Dependencies::get<UpdateAlertsKey>());
        // While holding, a presented alert stays open until release(); the feed URL from
        // refusingURL() makes the check end in an alert.
        alerts->setHolding(true);
        Defaults::set(UpdateSettings::feedURL, refusingURL());
        QSignalSpy presented(alerts.get(), &RecordingUpdateAlerts::presented);
        check->trigger();
        // The action is disabled at once on trigger, before any alert appears, and it stays
        // disabled while the alert is held open.
        QVERIFY(!check->isEnabled());
        QVERIFY(presented.wait(10000));
        QVERIFY(!check->isEnabled());
        alerts->release();
        // It is enabled again only after the held alert is released, and exactly one alert was
        // shown for the one check.
        QTRY_VERIFY_WITH_TIMEOUT(check->isEnabled(), 10000);
        QCOMPARE(alerts->alerts().size(), 1);
        alerts->setHolding(false);
    }

    void resetClearsEverySettingAndQuits() {
        AppFixture f;
        Recorded recorded;
        VELKApp app(std::make_unique<AppFakes::FakeShell>(), recordingEnvironment(recorded));
        Defaults::set(SettingKeys::sortOption(), SortOption(SortOption::mostMessages));
        Defaults::set(SettingKeys::dismissedMessageIDs(), QList<std::int64_t>{4, 5});
        // Work finishing while the alert is up writes a setting again.
        recorded.duringAlert = [] {
            Defaults::set(SettingKeys::dismissedMessageIDs(), QList<std::int64_t>{6});
        };

        app.resetUserDefaults();
        // The alert comes first and terminate second; the reset does not quit before the user has
        // seen why.
        QCOMPARE(recorded.calls,
                 (QStringList{"alert: UserDefaults Reset | All UserDefaults have been reset to their initial "
                              "values. The app will now quit. | OK",
                              "terminate"}));
        // No key is left in the standard store, so each read falls back to its key's default
        // value.
        QCOMPARE(DefaultsStore::standard().keys(), QStringList());
        QCOMPARE(Defaults::get(SettingKeys::sortOption()), SettingKeys::sortOption().defaultValue());
        QVERIFY(Defaults::get(SettingKeys::dismissedMessageIDs()).isEmpty());
    }

    // The alert the desktop shows has room for its title and its sentence.
    void theResetAlertShowsItsTitleAndTextWhole() {
        // Starts non-empty, so if the timer never finds the box the test fails with "no alert
        // shown"; a failing QTRY inside the lambda only returns from it.
        QStringList problems{QStringLiteral("no alert shown")};
        // This fires only once an event loop runs, here the loop the live alert runs while it is
        // modal; clicking its first button lets showAlert return.
        QTimer::singleShot(0, [&problems] {
            QMessageBox* box = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())),
                                     10000);
            QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), 10000);
            problems = AlertCheck::problems(*box);
            box->buttons().constFirst()->click();
        });
        VELKApp::Environment::live().showAlert(
            QStringLiteral("UserDefaults Reset"),
            QStringLiteral(
                "All UserDefaults have been reset to their initial values. The app will now quit."),
            QStringLiteral("OK"));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }

    // The reset removes what the application and the kit keep, never what the user configured.
    void resetKeepsTheUserConfiguration() {
        AppFixture f;
        Recorded recorded;
        VELKApp app(std::make_unique<AppFakes::FakeShell>(), recordingEnvironment(recorded));
        // Each entry's set() writes its text and read() gives it back, so the loop below checks
        // every configuration value survives the reset.
        const auto configuration = ConfigurationKeys::all();
        for (const auto& entry : configuration)
            entry.set();
        Defaults::set(SettingKeys::sortOption(), SortOption(SortOption::alphabetical));
        // Written through the DefaultsKey dependency rather than Defaults::set; the reset must
        // remove this value as well.
        Dependencies::get<DefaultsKey>()->set(true, SettingKeys::userOnboarded());

        app.resetUserDefaults();
        QCOMPARE(recorded.calls.last(), QStringLiteral("terminate"));
        // The standard store is empty, yet every configuration entry still reads its text, so the
        // configuration is kept outside that store.
        QCOMPARE(DefaultsStore::standard().keys(), QStringList());
        for (const auto& entry : configuration)
            QCOMPARE(entry.read(), entry.text);
    }

    // At logout the session sends SIGTERM; a terminal sends SIGINT or SIGHUP.
    void terminationSignalsQuitTheNormalWay_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void terminationSignalsQuitTheNormalWay() {
        QFETCH(int, signalNumber);
        AppFixture f;
        Recorded recorded;
        struct sigaction before {};
        // A null new action only reads the current handler, which is then compared once the
        // application object is gone.
        QCOMPARE(::sigaction(signalNumber, nullptr, &before), 0);
        {
            VELKApp app(std::make_unique<AppFakes::FakeShell>(), recordingEnvironment(recorded));
            // The signal arrives at once, but terminate is recorded only after the event loop
            // runs, hence the QTRY wait.
            QCOMPARE(::raise(signalNumber), 0);
            QTRY_COMPARE_WITH_TIMEOUT(recorded.calls, QStringList{"terminate"}, 10000);
        }
        // Gone with the application object: the earlier action is back.
        struct sigaction after {};
        QCOMPARE(::sigaction(signalNumber, nullptr, &after), 0);
        QVERIFY(after.sa_handler == before.sa_handler);
    }

    // Started under nohup (or by anything else that ignores a signal for its
    // children), the process keeps ignoring that signal; the others still end it.
    void aSignalIgnoredFromTheStartStaysIgnored_data() {
        QTest::addColumn<int>("ignored");
        QTest::addColumn<int>("handled");
        QTest::newRow("SIGHUP (nohup)") << SIGHUP << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT << SIGTERM;
        QTest::newRow("SIGTERM") << SIGTERM << SIGINT;
    }
    void aSignalIgnoredFromTheStartStaysIgnored() {
        QFETCH(int, ignored);
        QFETCH(int, handled);
        AppFixture f;
        Recorded recorded;
        struct sigaction ignoring {};
        ignoring.sa_handler = SIG_IGN;
        sigemptyset(&ignoring.sa_mask);
        struct sigaction before {};
        // SIG_IGN is installed before the app exists, as a parent process would; the scope guard
        // puts back the earlier action even if a check fails.
        QCOMPARE(::sigaction(ignored, &ignoring, &before), 0);
        const auto restore = qScopeGuard([&] { ::sigaction(ignored, &before, nullptr); });
        {
            VELKApp app(std::make_unique<AppFakes::FakeShell>(), recordingEnvironment(recorded));
            struct sigaction during {};
            QCOMPARE(::sigaction(ignored, nullptr, &during), 0);
            // Constructing the app must leave an inherited SIG_IGN in place.
            QVERIFY(during.sa_handler == SIG_IGN);

            // Raised first, the ignored signal would be read before the handled one.
            QCOMPARE(::raise(ignored), 0);
            QCOMPARE(::raise(handled), 0);
            QTRY_VERIFY_WITH_TIMEOUT(!recorded.calls.isEmpty(), 10000);
            // One more pass of the event loop, so a second, late terminate would show up as an
            // extra entry in the comparison.
            QCoreApplication::processEvents();
            QCOMPARE(recorded.calls, QStringList{"terminate"});
        }
        struct sigaction after {};
        QCOMPARE(::sigaction(ignored, nullptr, &after), 0);
        QVERIFY(after.sa_handler == SIG_IGN);
    }

    // The whole way out, as the running application takes it: the event loop ends,
    // "App Exited" is tracked and reaches the analytics service before the
    // application object returns.
    void quittingDeliversTheExitEvent_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("Quit in the settings menu") << "Quit";
        QTest::newRow("Quit VELK in the tray menu") << "Quit VELK";
        QTest::newRow("Ctrl+Q") << "Ctrl+Q";
        QTest::newRow("SIGTERM") << "SIGTERM";
    }
    void quittingDeliversTheExitEvent() {
        QFETCH(QString, way);
        AppFixture f;
        ConsoleCapture console;
        LoopbackServer service;
        // The loopback service answers every /track request with status 200 and body "1".
        service.on("/track", [](const RecordedRequest&) { return CannedResponse{200, "1", "text/plain"}; });
        Defaults::set(MixpanelClient::projectTokenSetting(),
                      QStringLiteral("0123456789abcdef0123456789abcdef"));
        // The analytics client's host points at the loopback server, so tracked events arrive in
        // its recorded requests.
        Defaults::set(Analytics::apiHostKey(), service.url());
        Dependencies::Override<MixpanelKey> analytics(MixpanelClient::live());
        Recorded recorded;
        VELKApp::Environment environment = recordingEnvironment(recorded);
        // Only terminate is live, so the event loop really ends and exec below returns; alerts and
        // the about panel stay recorded.
        environment.terminate = VELKApp::Environment::live().terminate;
        VELKApp app(std::make_unique<AppFakes::FakeShell>(), environment);
        // Waiting for setup keeps the launch event ahead of the exit event in what the service
        // receives.
        QTRY_VERIFY_WITH_TIMEOUT(console.lines().contains("AppDelegate setup complete"), 10000);
        QQuickWindow window;
        // Only the key press needs an active window to receive it.
        if (way == "Ctrl+Q") {
            window.show();
            window.requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(&window));
        }

        // Deferred with a zero timer, so the way out runs inside exec rather than before the loop
        // starts.
        QTimer::singleShot(0, [&] {
            if (way == "Quit")
                SettingsMenuState::terminateAction()();
            else if (way == "Quit VELK")
                app.applicationMenu()->actions().last()->trigger();
            else if (way == "Ctrl+Q")
                QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
            else
                ::raise(SIGTERM);
        });
        // A way out that does not end the loop fails here instead of hanging.
        QTimer bound;
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        bound.start(10000);
        // A normal exit returns 0; the bound timer exits with 1 after 10 seconds, failing the
        // comparison instead of hanging.
        QCOMPARE(QCoreApplication::exec(), 0);
        // Both events must have reached the service by the time exec returns, the exit event
        // included.
        QCOMPARE(receivedEvents(service),
                 (QStringList{"App Launched AppDelegate", "App Exited AppDelegate"}));
    }

    void theShortcutsWorkInEveryWindow_data() {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("Reset UserDefaults")
            << (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::Key_R)
            << QStringList{
                   "alert: UserDefaults Reset | All UserDefaults have been reset to their initial values. "
                   "The app will now quit. | OK",
                   "terminate"};
        QTest::newRow("Quit VELK") << (Qt::ControlModifier | Qt::Key_Q) << QStringList{"terminate"};
    }
    void theShortcutsWorkInEveryWindow() {
        QFETCH(QKeyCombination, keys);
        QFETCH(QStringList, calls);
        AppFixture f;
        Recorded recorded;
        VELKApp app(std::make_unique<AppFakes::FakeShell>(), recordingEnvironment(recorded));
        // The main window is a Qt Quick window, outside the reach of widget shortcuts.
        QQuickWindow window;
        window.resize(200, 200);
        window.show();
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The key goes to a plain QQuickWindow, not the app's own window, so the application's
        // shortcuts must work in any active window.
        QTest::keyClick(&window, keys.key(), keys.keyboardModifiers());
        QCOMPARE(recorded.calls, calls);
        // Another combination does nothing.
        QTest::keyClick(&window, keys.key(), keys.keyboardModifiers() & ~Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_W, keys.keyboardModifiers());
        QCOMPARE(recorded.calls, calls);
    }
};

int main(int argc, char** argv) {
    // Runs before QApplication is built, so the whole process is prepared before any Qt state
    // exists.
    TestSupport::prepareTestProcess();
    // The menu is made of widgets.
    QApplication application(argc, argv);
    VELKAppTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_velkapp.moc"
