#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class AppDelegate;
class DesktopShell;
class QAction;
class QMenu;
class StandardUpdaterController;
class TerminationSignals;

// The updater controller of the process, set once when VELKApp is made.
extern StandardUpdaterController* updaterController;

// The application object: installs the application delegate, starts the updater
// and provides the application menu ("About VELK", "Check for Updates…", a
// separator, "Reset UserDefaults", and the desktop's own separator and "Quit VELK"
// with Ctrl+Q). The desktop's termination signals end the application the normal
// way, and at the end the analytics queue is given a moment to leave.
class VELKApp : public QObject {
    Q_OBJECT
public:
    // How the application talks to the user and ends; tests replace both.
    struct Environment {
        // A modal informational alert; returns once the user has dismissed it.
        std::function<void(const QString& message, const QString& informativeText, const QString& button)>
            showAlert;
        // The normal way out, through the application's termination notices; also
        // taken on SIGTERM, SIGINT and SIGHUP.
        std::function<void()> terminate;
        // The standard About panel.
        std::function<void()> showAboutPanel;

        static Environment live();
    };

    // The delegate gets `shell` as its desktop (QtDesktopShell in the application).
    VELKApp(std::unique_ptr<DesktopShell> shell, Environment environment, QObject* parent = nullptr);
    ~VELKApp() override;

    [[nodiscard]] AppDelegate* appDelegate() const { return m_appDelegate; }
    // The application menu: the application-information commands, then Quit VELK.
    [[nodiscard]] QMenu* applicationMenu() const { return m_applicationMenu.get(); }

    void showAboutPanel();
    // Clears the application's and the kit's settings (not the user's
    // configuration), tells the user and quits.
    void resetUserDefaults();

    // The text of the About panel.
    [[nodiscard]] static QString aboutText();
    // The key combination of "Reset UserDefaults": Command-Option-Control-R as this
    // desktop's keys name it (Control, Alt and Meta).
    [[nodiscard]] static QKeySequence resetShortcut();
    // The key combination of "Quit VELK": Command-Q as this desktop's keys name it.
    [[nodiscard]] static QKeySequence quitShortcut();

    // Called once the event loop has ended with `code`. Work on the process's own
    // threads that did not stop when the application quit (an address-book read held
    // up by its disk, a long photo decode) still reads statics that the process
    // destroys after main returns; then the process ends here, once its settings are
    // on disk, destroying nothing. Returns when no such work runs.
    static void endNowIfWorkRuns(int code);

private:
    void buildAppInfoCommands();
    void buildSystemCommands();

    Environment m_environment;
    AppDelegate* m_appDelegate = nullptr;
    std::unique_ptr<QMenu> m_applicationMenu;
    std::unique_ptr<QObject> m_shortcuts;
    std::unique_ptr<TerminationSignals> m_terminationSignals;
};
