#include "velkapp.h"

#include "alerts.h"
#include "appdelegate.h"
#include "checkforupdatesview.h"
#include "defaults.h"
#include "defaultsstore.h"
#include "desktopshell.h"
#include "mixpanel.h"
#include "standardupdatercontroller.h"
#include "terminationsignals.h"
#include "unfinishedwork.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

StandardUpdaterController* updaterController = nullptr;

namespace {

QString localized(const char* text) {
    return QCoreApplication::translate("VELKApp", text);
}

// Qt delivers an action's shortcut only while a widget window is active. The main
// window is a Qt Quick window, so key presses that reach any window of the
// application unclaimed are matched against the menu's shortcuts here.
class MenuShortcuts final : public QObject {
public:
    MenuShortcuts(QMenu* menu, QObject* parent) : QObject(parent), m_menu(menu) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWindowType())
            return false;
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (QAction* action : m_menu->actions()) {
            if (!action->shortcut().isEmpty() && action->shortcut() == pressed && action->isEnabled()) {
                action->trigger();
                return true;
            }
        }
        return false;
    }

private:
    QMenu* m_menu;
};

} // namespace

VELKApp::Environment VELKApp::Environment::live() {
    Environment environment;
    environment.showAlert = [](const QString& message, const QString& informativeText,
                               const QString& button) {
        QMessageBox alert(QMessageBox::Information, message, message, QMessageBox::NoButton);
        alert.setInformativeText(informativeText);
        alert.addButton(button, QMessageBox::AcceptRole);
        Alerts::fitToText(alert);
        alert.exec();
    };
    // Ends the event loop; aboutToQuit then reports the exit and lets the last
    // analytics events leave.
    environment.terminate = [] { QCoreApplication::exit(0); };
    environment.showAboutPanel = [] {
        QMessageBox::about(nullptr, localized("About VELK"), VELKApp::aboutText());
    };
    return environment;
}

VELKApp::VELKApp(std::unique_ptr<DesktopShell> shell, Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)) {
    DesktopShell* desktop = shell.get();

    // The delegate, and the notices of the application's launch and termination.
    m_appDelegate = new AppDelegate(std::move(shell), this);
    QTimer::singleShot(0, m_appDelegate, &AppDelegate::applicationDidFinishLaunching);
    connect(qApp, &QCoreApplication::aboutToQuit, m_appDelegate, &AppDelegate::applicationWillTerminate);
    // Connected after the delegate, so "App Exited" is queued by then. The event
    // loop has ended: without this wait the last events would never leave.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] { Analytics::Mixpanel::finish(); });

    m_terminationSignals = std::make_unique<TerminationSignals>();
    connect(m_terminationSignals.get(), &TerminationSignals::received, this,
            [this] { m_environment.terminate(); });
    connect(m_appDelegate, &AppDelegate::terminateRequested, this, [this] { m_environment.terminate(); });

    delete updaterController;
    updaterController = new StandardUpdaterController(true, {}, this);

    buildAppInfoCommands();
    buildSystemCommands();
    m_shortcuts = std::make_unique<MenuShortcuts>(m_applicationMenu.get(), nullptr);
    qApp->installEventFilter(m_shortcuts.get());
    desktop->setApplicationMenu(m_applicationMenu.get());
}

VELKApp::~VELKApp() {
    if (updaterController && updaterController->parent() == this)
        updaterController = nullptr;
}

void VELKApp::buildAppInfoCommands() {
    m_applicationMenu = std::make_unique<QMenu>();

    QAction* about = m_applicationMenu->addAction(localized("About VELK"));
    connect(about, &QAction::triggered, this, &VELKApp::showAboutPanel);

    Updater* updater = updaterController->updater();
    m_applicationMenu->addAction(
        new CheckForUpdatesView(new CheckForUpdatesViewModel(updater), updater, m_applicationMenu.get()));

    m_applicationMenu->addSeparator();

    QAction* reset = m_applicationMenu->addAction(localized("Reset UserDefaults"));
    reset->setShortcut(resetShortcut());
    reset->setShortcutContext(Qt::ApplicationShortcut);
    connect(reset, &QAction::triggered, this, &VELKApp::resetUserDefaults);
}

void VELKApp::buildSystemCommands() {
    // The desktop's own end of an application menu, after the application's commands.
    m_applicationMenu->addSeparator();
    QAction* quit = m_applicationMenu->addAction(localized("Quit VELK"));
    quit->setShortcut(quitShortcut());
    quit->setShortcutContext(Qt::ApplicationShortcut);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, [this] { m_environment.terminate(); });
}

QKeySequence VELKApp::resetShortcut() {
    return QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_R);
}

void VELKApp::endNowIfWorkRuns(int code) {
    if (!UnfinishedWork::any())
        return;
    // Without waiting for a settings write whose values are superseded: that write,
    // left running, is some of the work that stops the statics from being destroyed.
    (void)DefaultsStore::standard().finishWrites();
    (void)DefaultsStore::configuration().finishWrites();
    std::fflush(nullptr);
    std::_Exit(code);
}

QKeySequence VELKApp::quitShortcut() {
    // Named outright: the standard Quit keys are unset on some platforms.
    return QKeySequence(Qt::CTRL | Qt::Key_Q);
}

QString VELKApp::aboutText() {
    return localized("VELK\nVersion %1").arg(QCoreApplication::applicationVersion());
}

void VELKApp::showAboutPanel() {
    m_environment.showAboutPanel();
}

void VELKApp::resetUserDefaults() {
    // Only the application's and the kit's own keys: what the user configured
    // (the services, the sealed key, the address book) is kept in a domain of its own.
    Defaults::removeAll(Defaults::Domain::standard);
    m_environment.showAlert(
        localized("UserDefaults Reset"),
        localized("All UserDefaults have been reset to their initial values. The app will "
                  "now quit."),
        localized("OK"));
    // The alert runs the event loop while it is up, and work finishing then (a
    // fetch storing its groups, say) may have written settings again.
    Defaults::removeAll(Defaults::Domain::standard);
    m_environment.terminate();
}
