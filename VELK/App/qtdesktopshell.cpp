/*
 * Implements the desktop shell on Qt. Tray items are SystemTrayStatusItem, and windows and
 * popovers are Qt Quick views that share one QML engine. The shell keeps the application menu and
 * non-owning pointers to the tray items it made. setApplicationMenu and makeStatusItem both hand
 * the menu to the items and then call offerMenuInWindow. When any item lacks a tray button, that
 * call publishes the menu's commands through ApplicationCommands for the window to show; the
 * destructor withdraws them again if they were published.
 */
#include "qtdesktopshell.h"

#include "applicationcommands.h"
#include "desktopapplications.h"
#include "icons.h"
#include "quickappwindow.h"
#include "systemtraystatusitem.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QMenu>
#include <QWindow>

namespace {

// Applications are known here by the links they handle.
const QHash<QString, QString>& linkSchemes() {
    // Keyed by application identifier and valued by the link scheme whose default handler stands
    // for that application; identifiers not listed here are never found.
    static const QHash<QString, QString> schemes{
        {QStringLiteral("com.apple.MobileSMS"), QStringLiteral("sms")}};
    return schemes;
}

constexpr int iconPixels = 64;

// The application's commands of its menu: the settings menu that lists them has
// a Quit of its own, so the desktop's Quit and the divider before it stay out.
QList<QAction*> commandsForWindow(const QList<QAction*>& actions) {
    QList<QAction*> commands;
    for (QAction* action : actions) {
        if (action->menuRole() != QAction::QuitRole)
            commands.append(action);
    }
    // For example, About, Check, separator, Reset, separator, Quit becomes About, Check,
    // separator, Reset, because dropping Quit leaves a separator last.
    while (!commands.isEmpty() && commands.last()->isSeparator())
        commands.removeLast();
    return commands;
}

QImage imageFromFile(const QString& path) {
    QImageReader reader(path);
    const QSize size = reader.size();
    // An image no larger than 64 pixels a side keeps its size. A larger one, or one whose size the
    // reader cannot tell before decoding, is scaled to 64 by 64.
    if (!size.isValid() || size.width() > iconPixels || size.height() > iconPixels)
        reader.setScaledSize(QSize(iconPixels, iconPixels));
    return reader.read();
}

} // namespace

const QUrl QtDesktopShell::contentViewURL(QStringLiteral("qrc:/VELK/Home/ContentView.qml"));

QtDesktopShell::QtDesktopShell() : m_engine(std::make_unique<QQmlEngine>()) {
    // The resource root is added as an import path so that QML imports resolve against modules
    // stored under ":/".
    m_engine->addImportPath(QStringLiteral(":/"));
}

QtDesktopShell::~QtDesktopShell() {
    if (m_offersMenuInWindow)
        ApplicationCommands::shared().setActions({});
}

void QtDesktopShell::setApplicationMenu(QMenu* menu) {
    m_applicationMenu = menu;
    // Items are held as QPointer because callers own them; an item already destroyed reads as null
    // and is skipped.
    for (const auto& item : std::as_const(m_statusItems)) {
        if (item)
            item->setMenu(menu);
    }
    offerMenuInWindow();
}

std::unique_ptr<StatusItem> QtDesktopShell::makeStatusItem() {
    auto item = std::make_unique<SystemTrayStatusItem>();
    item->setMenu(m_applicationMenu);
    m_statusItems.append(item.get());
    offerMenuInWindow();
    return item;
}

void QtDesktopShell::offerMenuInWindow() {
    // A tray item without a button shows no menu: the window's settings menu
    // offers the commands instead.
    const bool trayless = std::any_of(m_statusItems.cbegin(), m_statusItems.cend(),
                                      [](const auto& item) { return item && !item->hasButton(); });
    const bool offers = trayless && m_applicationMenu;
    // When there is nothing to publish and nothing was published before, the shared commands are
    // left untouched.
    if (!offers && !m_offersMenuInWindow)
        return;
    m_offersMenuInWindow = offers;
    ApplicationCommands::shared().setActions(offers ? commandsForWindow(m_applicationMenu->actions())
                                                    : QList<QAction*>());
}

std::unique_ptr<Popover> QtDesktopShell::makePopover(QSize contentSize, AppModel* model) {
    return std::make_unique<QuickPopover>(m_engine.get(), contentSize, model);
}

std::unique_ptr<AppWindow> QtDesktopShell::makeWindow(QRect contentRect, WindowStyle style) {
    return std::make_unique<QuickAppWindow>(m_engine.get(), contentRect, style.resizable);
}

void QtDesktopShell::activateIgnoringOtherApps() {
    // The desktop activates windows, not applications: the frontmost shown one.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->type() != Qt::Popup) {
            window->raise();
            window->requestActivate();
            return;
        }
    }
}

std::optional<QString> QtDesktopShell::urlForApplication(const QString& bundleIdentifier) {
    const auto scheme = linkSchemes().constFind(bundleIdentifier);
    if (scheme == linkSchemes().constEnd())
        return std::nullopt;
    return DesktopApplications::defaultHandler(*scheme);
}

QImage QtDesktopShell::iconForFile(const QString& path) {
    if (!path.endsWith(QStringLiteral(".desktop")))
        return imageFromFile(path);
    const QString icon = DesktopApplications::desktopEntryValue(path, QStringLiteral("Icon"));
    if (icon.isEmpty())
        return {};
    if (QFileInfo(icon).isAbsolute())
        return imageFromFile(icon);
    return QIcon::fromTheme(icon).pixmap(iconPixels, iconPixels).toImage();
}

QImage QtDesktopShell::systemSymbolImage(const QString& symbolName, const QString& accessibilityDescription) {
    QImage image = imageFromFile(
        Icons::source(symbolName).toString().replace(QStringLiteral("qrc:"), QStringLiteral(":")));
    image.setText(QStringLiteral("Description"), accessibilityDescription);
    return image;
}
