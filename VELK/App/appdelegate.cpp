/*
 * Runs the application's launch and shutdown through a DesktopShell. At launch it builds the
 * messages view model, subscribes to its sender count, and creates the tray item, popover and
 * window. It then starts an asynchronous permission check that shows the window when it ends. The
 * tray item's title and tool tip follow the count through queued updates, and clicking the item
 * brings the window forward and refreshes the app state. Closing the window requests termination
 * when no tray button exists. Launch and exit are reported to Mixpanel.
 */
#include "appdelegate.h"

#include "appmodel.h"
#include "console.h"
#include "messagesviewmodel.h"
#include "observation.h"
#include "statusitemimage.h"
#include "tasks.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QPointer>

namespace {

// The messaging application whose icon the tray item shows.
const QString messagesBundleIdentifier = QStringLiteral("com.apple.MobileSMS");

// Every analytics event sent from here carries source=AppDelegate.
Analytics::Properties sourceProperties() {
    return Analytics::Properties{{QStringLiteral("source"), QStringLiteral("AppDelegate")}};
}

// Worked cases: 0 or a negative count gives the plain name, 1 gives the singular text, and 5 gives
// "VELK: 5 senders waiting".
QString statusItemToolTip(std::int64_t senders) {
    if (senders < 1)
        return QCoreApplication::translate("AppDelegate", "VELK");
    if (senders == 1)
        return QCoreApplication::translate("AppDelegate", "VELK: 1 sender waiting");
    return QCoreApplication::translate("AppDelegate", "VELK: %1 senders waiting").arg(senders);
}

} // namespace

AppDelegate::AppDelegate(std::unique_ptr<DesktopShell> shell, QObject* parent)
    : QObject(parent), m_shell(std::move(shell)), m_appModel(std::make_unique<AppModel>()) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    setupApplication();
}

void AppDelegate::applicationWillTerminate() {
    trackAppExit();
}

// Order matters: the view model must exist before its count is observed and before
// setupStatusItem() reads it, and launch() starts only after setupWindow(), because
// showMainWindow() does nothing without a window.
void AppDelegate::setupApplication() {
    printLine(QStringLiteral("Setting up application"));
    setupMessagesViewModel();
    observeTotalSenders();
    setupStatusItem();
    setupPopover();
    setupWindow();
    startTask(this, [this] { return launch(); });
    const MixpanelClient mixpanel = m_mixpanel();
    mixpanel.initialize();
    mixpanel.track(QStringLiteral("App Launched"), sourceProperties());
    printLine(QStringLiteral("AppDelegate setup complete"));
}

void AppDelegate::setupMessagesViewModel() {
    m_messagesViewModel = std::make_unique<MessagesViewModel>();
    if (m_messagesViewModel)
        m_messagesViewModel->loadMessageGroups();
}

void AppDelegate::observeTotalSenders() {
    if (!m_messagesViewModel)
        return;
    // The connection is kept in m_cancellables; any change of totalSenders schedules a refresh of
    // the tray item, which rereads the count instead of using the passed value.
    m_cancellables.append(subscribe(m_messagesViewModel.get(), &MessagesViewModel::totalSenders,
                                    &MessagesViewModel::totalSendersChanged, this,
                                    [this](std::int64_t) { scheduleStatusItemSetup(); }));
}

void AppDelegate::scheduleStatusItemSetup() {
    // Each change queues its own update, which reads the count current when it runs.
    QMetaObject::invokeMethod(this, &AppDelegate::setupStatusItem, Qt::QueuedConnection);
}

// The tray item is created on the first call only, so the click connection is made once and later
// calls, queued by count changes, only refresh it.
void AppDelegate::setupStatusItem() {
    if (!m_statusItem) {
        m_statusItem = m_shell->makeStatusItem();
        connect(m_statusItem.get(), &StatusItem::clicked, this, &AppDelegate::bringWindowToFront);
    }
    if (m_statusItem->hasButton()) {
        updateStatusItem();
        printLine(QStringLiteral("Status item button configured"));
    } else {
        printLine(QStringLiteral("Failed to get status item button"));
    }
}

// Without the view model or a tray button it only logs. Otherwise the icon is reloaded and resized
// on every update, and the title shows the count only from 1 up: 3 shows "3", 0 shows an empty
// title.
void AppDelegate::updateStatusItem() {
    if (!m_messagesViewModel || !m_statusItem || !m_statusItem->hasButton()) {
        printLine(
            QStringLiteral("Error: MessagesViewModel not initialized or status item button not available"));
        return;
    }
    const std::int64_t senders = m_messagesViewModel->totalSenders();
    printLine(QStringLiteral("Total senders: %1").arg(senders));
    m_statusItem->setImage(StatusItemImage::resized(appIcon(messagesBundleIdentifier), statusItemImageSize,
                                                    statusItemImageInset));
    m_statusItem->setTitle(senders >= 1 ? QString::number(senders) : QString());
    m_statusItem->setToolTip(statusItemToolTip(senders));
    updateStatusItemLength();
}

void AppDelegate::updateStatusItemLength() {
    m_statusItem->setLength(statusItemLength);
}

// Uses the icon of the application the shell locates for the identifier; when there is none, or
// its icon is null, it uses the "message" symbol, which is fetched before the lookup even when it
// goes unused.
QImage AppDelegate::appIcon(const QString& bundleIdentifier) const {
    const QImage fallback = m_shell->systemSymbolImage(QStringLiteral("message"), QStringLiteral("VELK"));
    if (const auto location = m_shell->urlForApplication(bundleIdentifier)) {
        const QImage icon = m_shell->iconForFile(*location);
        if (!icon.isNull())
            return icon;
    }
    return fallback;
}

void AppDelegate::setupPopover() {
    m_shell->activateIgnoringOtherApps();
    m_popover = m_shell->makePopover(popoverContentSize, m_appModel.get());
    printLine(QStringLiteral("Popover created"));
}

void AppDelegate::setupWindow() {
    m_window = m_shell->makeWindow(windowContentRect, DesktopShell::WindowStyle{});
    m_window->center();
    m_window->setTitle(QStringLiteral("VELK"));
    // Closing then only hides the window, so bringWindowToFront() can show it again with its
    // content.
    m_window->setReleasedWhenClosed(false);
    connect(m_window.get(), &AppWindow::closed, this, &AppDelegate::windowClosed);
}

void AppDelegate::windowClosed() {
    // Without a tray item nothing could bring the window back: closing it quits.
    if (!m_statusItem || !m_statusItem->hasButton())
        Q_EMIT terminateRequested();
}

// The QPointer guards against the delegate being destroyed while the check is suspended. This is a
// second check after the one the AppModel constructor started, and it skips statuses that are
// already authorized.
QCoro::Task<void> AppDelegate::launch() {
    QPointer<AppDelegate> self(this);
    co_await m_appModel->checkPermissions();
    if (self)
        showMainWindow();
}

void AppDelegate::showMainWindow() {
    if (!m_window)
        return;
    m_window->setContentView(m_appModel.get());
    m_window->makeKeyAndOrderFront();
}

void AppDelegate::bringWindowToFront() {
    if (m_window)
        m_window->makeKeyAndOrderFront();
    m_shell->activateIgnoringOtherApps();
    // The refresh runs later from the event loop. The model is held by a QPointer, so a model
    // destroyed before then is skipped.
    QPointer<AppModel> model = m_appModel.get();
    QMetaObject::invokeMethod(
        this,
        [model] {
            if (model)
                model->refreshAppState();
        },
        Qt::QueuedConnection);
}

void AppDelegate::trackAppExit() {
    m_mixpanel().track(QStringLiteral("App Exited"), sourceProperties());
}
