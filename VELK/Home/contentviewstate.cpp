#include "contentviewstate.h"

#include "appmodel.h"
#include "console.h"
#include "hiveviewmodel.h"
#include "messagesviewmodel.h"
#include "tasks.h"
#include "theme.h"

#include <QCoreApplication>
#include <QGuiApplication>

ContentViewState::ContentViewState(QObject* parent)
    : QObject(parent), m_messagesTabs(new MessagesTabs(this)),
      m_hiveViewModel(std::make_unique<HiveViewModel>()),
      m_messagesViewModel(std::make_unique<MessagesViewModel>()),
      m_daysToFetch(m_messagesViewModel->daysToFetch()) {
    m_messagesTabs->open(m_messagesViewModel.get());
    m_tabBuild.setSingleShot(true);
    m_tabBuild.setInterval(0);
    connect(&m_tabBuild, &QTimer::timeout, this, &ContentViewState::buildSelectedTab);
    connect(m_messagesViewModel.get(), &MessagesViewModel::daysToFetchChanged, this,
            &ContentViewState::daysToFetchChanged);
}

ContentViewState::~ContentViewState() = default;

QObject* ContentViewState::model() const {
    return m_appModel.data();
}

void ContentViewState::setModel(QObject* model) {
    for (const auto& subscription : std::as_const(m_modelSubscriptions))
        disconnect(subscription);
    m_modelSubscriptions.clear();
    m_appModel = qobject_cast<AppModel*>(model);
    if (m_appModel)
        m_modelSubscriptions = m_appModel->connectStatuses(this, &ContentViewState::update);
    Q_EMIT modelChanged();
    update();
}

void ContentViewState::setWindowVisibility(int visibility) {
    m_windowVisibility = visibility;
    Q_EMIT windowVisibilityChanged();
    update();
}

bool ContentViewState::hasRequiredPermissions() const {
    return m_appModel && m_appModel->fullDiskAccess() == FullDiskAccessStatus::authorized &&
           m_appModel->contactsAccess() == Contacts::AuthorizationStatus::authorized;
}

QString ContentViewState::title(ViewType view) {
    switch (view) {
    case ViewType::hive:
        return QCoreApplication::translate("ContentView", "Hive");
    case ViewType::messages:
        return QCoreApplication::translate("ContentView", "Messages");
    }
    return {};
}

QColor ContentViewState::gradientStart() {
    QColor color = Theme::blue();
    color.setAlphaF(0.1f);
    return color;
}

QColor ContentViewState::gradientEnd() {
    // The system's purple.
    return QColor::fromRgbF(0xaf / 255.0f, 0x52 / 255.0f, 0xde / 255.0f, 0.1f);
}

void ContentViewState::selectView(ViewType view) {
    if (view == m_selectedView)
        return;
    m_selectedView = view;
    Q_EMIT selectedViewChanged();
    printLine(QStringLiteral("Selected view changed to: ") + title(view));
    m_tabBuild.start();
}

void ContentViewState::buildSelectedTab() {
    m_tabBuild.stop();
    if (m_builtView == m_selectedView)
        return;
    if (m_builtView == ViewType::messages)
        m_messagesTabs->retireAll();
    m_builtView = m_selectedView;
    if (m_builtView == ViewType::messages)
        m_messagesTabs->open(m_messagesViewModel.get());
    Q_EMIT tabsChanged();
}

void ContentViewState::update() {
    Q_EMIT permissionsChanged();
    const bool permitted = hasRequiredPermissions();
    const bool windowVisible = m_windowVisibility != QWindow::Hidden;
    m_windowShown = m_windowShown || windowVisible;

    // Statuses are assigned again and again with the same values; a screen is
    // only built anew when the choice really changes.
    const Screen screen = !m_windowShown ? Screen::none
                          : permitted    ? Screen::mainContent
                                         : Screen::permissions;
    if (screen != m_screen) {
        m_screen = screen;
        Q_EMIT screensChanged();
    }

    if (!permitted) {
        // The permission screens carry none of the main content's behaviours.
        disconnect(m_focusSubscription);
        m_mainContentShown = false;
        return;
    }
    const bool appears = windowVisible && !m_mainContentShown;
    m_mainContentShown = windowVisible;
    if (appears)
        handleAppear();
}

void ContentViewState::handleAppear() {
    if (!m_focusSubscription) {
        m_focusWindow = QGuiApplication::focusWindow();
        m_focusSubscription = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
                                      &ContentViewState::focusWindowChanged);
    }
    m_messagesViewModel->requestContactsAccess();
    m_messagesViewModel->loadMessageGroups();
}

void ContentViewState::focusWindowChanged(QWindow* window) {
    if (window == m_focusWindow)
        return;
    // The keyboard moving from one window to another is one window resigning and
    // another becoming key, in that order.
    const bool hadKeyWindow = m_focusWindow != nullptr;
    m_focusWindow = window;
    if (hadKeyWindow)
        windowDidResignKey();
    if (window)
        windowDidBecomeKey();
}

void ContentViewState::windowDidBecomeKey() {
    refreshIfAuthorized();
    m_mixpanel().track(QStringLiteral("Window Focused"), std::nullopt);
}

void ContentViewState::windowDidResignKey() {
    refreshIfAuthorized();
    const MixpanelClient mixpanel = m_mixpanel();
    mixpanel.time(QStringLiteral("Window Focused"));
    mixpanel.track(QStringLiteral("Window Unfocused"), std::nullopt);
}

void ContentViewState::refreshIfAuthorized() {
    if (!m_appModel || m_appModel->fullDiskAccess() != FullDiskAccessStatus::authorized)
        return;
    // The keyboard moving from one window to another refreshes twice in one go (one
    // window resigns, another becomes key), and one ask serves both. Two asks, each
    // in a turn of the event loop of its own, could have the running fetch end
    // between them; the second would then cost a fetch of its own.
    if (m_refreshAsked)
        return;
    m_refreshAsked = true;
    startTask(this, [this] {
        m_refreshAsked = false;
        MessageGroupsFetcher* fetcher = m_messageGroupsFetcher();
        return fetcher->fetchMessageGroups();
    });
}

void ContentViewState::daysToFetchChanged() {
    const std::int64_t days = m_messagesViewModel->daysToFetch();
    if (days == m_daysToFetch)
        return;
    m_daysToFetch = days;
    refreshIfAuthorized();
}
