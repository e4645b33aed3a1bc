#include "appdelegate.h"
#include "appfixture.h"
#include "appsettingkeys.h"
#include "defaults.h"
#include "loopbackserver.h"
#include "standardupdatercontroller.h"
#include "updatealerts.h"
#include "updater.h"
#include "updatesettings.h"
#include "velkapp.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QQuickWindow>
#include <QSignalSpy>

namespace {

// What the fake environment was asked to do, in order.
struct Recorded {
    QStringList calls;
    std::function<void()> duringAlert = [] {};
};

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

QStringList menuTexts(const QMenu& menu) {
    QStringList texts;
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

        QVERIFY(updaterController);
        QVERIFY(updaterController->updater()->isStarted());
        // The launch notice comes once the event loop runs.
        QVERIFY(!console.lines().contains("Setting up application"));
        QTRY_VERIFY_WITH_TIMEOUT(console.lines().contains("· window to front"), 10000);
        QCOMPARE(desktop->applicationMenu, app.applicationMenu());
    }

    void withoutATrayClosingTheWindowEndsTheApplication() {
        AppFixture f;
        ConsoleCapture console;
        Recorded recorded;
        auto shell = std::make_unique<AppFakes::FakeShell>(false);
        AppFakes::FakeShell* desktop = shell.get();
        VELKApp app(std::move(shell), recordingEnvironment(recorded));
        QTRY_VERIFY_WITH_TIMEOUT(console.lines().contains("· window to front"), 10000);
        desktop->window->close();
        // The application's normal way out, the one its Quit command and reset take.
        QCOMPARE(recorded.calls, QStringList{"terminate"});
    }

    void theApplicationMenu() {
        AppFixture f;
        Recorded recorded;
        VELKApp app(std::make_unique<AppFakes::FakeShell>(), recordingEnvironment(recorded));
        const QMenu& menu = *app.applicationMenu();
        QCOMPARE(menuTexts(menu),
                 (QStringList{"About VELK", "Check for Updates\u2026", "---", "Reset UserDefaults"}));
        QCOMPARE(menu.actions().at(3)->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_R));

        menu.actions().at(0)->trigger();
        QCOMPARE(recorded.calls, QStringList{"about"});
        QVERIFY(VELKApp::aboutText().startsWith("VELK\nVersion "));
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
        alerts->setHolding(true);
        Defaults::set(UpdateSettings::feedURL, refusingURL());
        QSignalSpy presented(alerts.get(), &RecordingUpdateAlerts::presented);
        check->trigger();
        QVERIFY(!check->isEnabled());
        QVERIFY(presented.wait(10000));
        QVERIFY(!check->isEnabled());
        alerts->release();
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
        QCOMPARE(recorded.calls,
                 (QStringList{"alert: UserDefaults Reset | All UserDefaults have been reset to their initial "
                              "values. The app will now quit. | OK",
                              "terminate"}));
        QCOMPARE(DefaultsStore::standard().keys(), QStringList());
        QCOMPARE(Defaults::get(SettingKeys::sortOption()), SettingKeys::sortOption().defaultValue());
        QVERIFY(Defaults::get(SettingKeys::dismissedMessageIDs()).isEmpty());
    }

    void theShortcutWorksInEveryWindow() {
        AppFixture f;
        Recorded recorded;
        VELKApp app(std::make_unique<AppFakes::FakeShell>(), recordingEnvironment(recorded));
        // The main window is a Qt Quick window, outside the reach of widget shortcuts.
        QQuickWindow window;
        window.resize(200, 200);
        window.show();
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        QCOMPARE(recorded.calls.size(), 2);
        QCOMPARE(recorded.calls.last(), QStringLiteral("terminate"));
        // Another combination does nothing.
        QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(recorded.calls.size(), 2);
    }
};

int main(int argc, char** argv) {
    TestSupport::prepareTestProcess();
    // The menu is made of widgets.
    QApplication application(argc, argv);
    VELKAppTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_velkapp.moc"
