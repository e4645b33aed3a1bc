#pragma once

#include "desktopshell.h"

#include <QPointer>
#include <QQmlEngine>

#include <memory>

class QMenu;

// The desktop as Qt shows it: a QSystemTrayIcon for the tray item and Qt Quick
// windows hosting ContentView.
class QtDesktopShell final : public DesktopShell {
public:
    QtDesktopShell();
    ~QtDesktopShell() override;

    void setApplicationMenu(QMenu* menu) override;

    std::unique_ptr<StatusItem> makeStatusItem() override;
    std::unique_ptr<Popover> makePopover(QSize contentSize, AppModel* model) override;
    std::unique_ptr<AppWindow> makeWindow(QRect contentRect, WindowStyle style) override;
    void activateIgnoringOtherApps() override;
    std::optional<QString> urlForApplication(const QString& bundleIdentifier) override;
    QImage iconForFile(const QString& path) override;
    QImage systemSymbolImage(const QString& symbolName, const QString& accessibilityDescription) override;

    // Where ContentView is loaded from.
    static const QUrl contentViewURL;

private:
    void offerMenuInWindow();

    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QMenu> m_applicationMenu;
    QList<QPointer<class SystemTrayStatusItem>> m_statusItems;
    bool m_offersMenuInWindow = false;
};
