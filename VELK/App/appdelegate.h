#pragma once

#include "appwindow.h"
#include "desktopshell.h"
#include "mixpanelclient.h"
#include "statusitem.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSize>

#include <memory>

class AppModel;
class MessagesViewModel;

// The application's delegate: it owns what the application shows outside its
// views (the tray item with the number of waiting senders, the main window and a
// popover), runs the launch sequence and reports launch and exit.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // Makes the one AppModel, which starts the first permission check.
    explicit AppDelegate(std::unique_ptr<DesktopShell> shell, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The application has finished launching.
    void applicationDidFinishLaunching();
    // The application is about to quit.
    void applicationWillTerminate();

    [[nodiscard]] AppModel* appModel() const { return m_appModel.get(); }
    [[nodiscard]] MessagesViewModel* messagesViewModel() const { return m_messagesViewModel.get(); }
    [[nodiscard]] StatusItem* statusItem() const { return m_statusItem.get(); }
    [[nodiscard]] Popover* popover() const { return m_popover.get(); }
    [[nodiscard]] AppWindow* window() const { return m_window.get(); }

    // The image of the application with this identifier (the desktop's handler of
    // its links), or the "message" symbol when there is none.
    [[nodiscard]] QImage appIcon(const QString& bundleIdentifier) const;

    static constexpr QSize statusItemImageSize{24, 24};
    static constexpr qreal statusItemImageInset = 1;
    static constexpr qreal statusItemLength = 42;
    static constexpr QSize popoverContentSize{400, 600};
    static constexpr QRect windowContentRect{100, 100, 600, 800};

public Q_SLOTS:
    // The tray item's action: shows the window again and re-reads the permission state.
    void bringWindowToFront();

Q_SIGNALS:
    // The application should end the normal way, as its Quit command ends it.
    void terminateRequested();

private:
    void setupApplication();
    void setupMessagesViewModel();
    void observeTotalSenders();
    void scheduleStatusItemSetup();
    void setupStatusItem();
    void updateStatusItem();
    void updateStatusItemLength();
    void setupPopover();
    void setupWindow();
    void windowClosed();
    QCoro::Task<void> launch();
    void showMainWindow();
    void trackAppExit();

    std::unique_ptr<DesktopShell> m_shell;
    std::unique_ptr<AppModel> m_appModel;
    std::unique_ptr<MessagesViewModel> m_messagesViewModel;
    std::unique_ptr<StatusItem> m_statusItem;
    std::unique_ptr<Popover> m_popover;
    QList<QMetaObject::Connection> m_cancellables;
    std::unique_ptr<AppWindow> m_window;
    Dependency<MixpanelKey> m_mixpanel;
};
