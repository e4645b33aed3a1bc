/*
 * Holds the settings menu's open state and two row lists: one SortOptionRow per sort option, each
 * routing a press to selectSortOption, and one MenuCommandRow per action of the shared
 * ApplicationCommands, rebuilt whenever those actions change. The sort rows' checks follow the
 * model's sortOption through a single connection that setModel replaces. Closing the menu closes
 * the sort submenu too, and placeSortMenu decides which side that submenu opens on.
 */
#include "settingsmenustate.h"

#include "applicationcommands.h"

#include <QCoreApplication>

SortOptionRow::SortOptionRow(SortOption option, std::function<void(SortOption)> choose, QObject* parent)
    : QObject(parent), m_option(option), m_choose(std::move(choose)) {}

QString SortOptionRow::title() const {
    // The option's raw value is the translation's source text, and so also the title shown where
    // no translation exists.
    return QCoreApplication::translate("SettingsMenu", qPrintable(m_option.rawValue()));
}

QString SortOptionRow::symbol() const {
    return symbolName(m_option);
}

QString SortOptionRow::symbolName(SortOption option) {
    switch (option) {
    case SortOption::shortestTime:
        return QStringLiteral("clock.arrow.2.circlepath");
    case SortOption::longestTime:
        return QStringLiteral("hourglass");
    case SortOption::mostMessages:
        return QStringLiteral("bubble.left.and.bubble.right.fill");
    case SortOption::alphabetical:
        return QStringLiteral("textformat.abc");
    }
    return {};
}

void SortOptionRow::setChecked(bool checked) {
    if (checked == m_checked)
        return;
    m_checked = checked;
    Q_EMIT checkedChanged();
}

void SortOptionRow::choose() {
    if (m_choose)
        m_choose(m_option);
}

MenuCommandRow::MenuCommandRow(QAction* action, std::function<void()> chosen, QObject* parent)
    : QObject(parent), m_action(action), m_chosen(std::move(chosen)) {
    // One signal refreshes all three properties whenever the action reports a change.
    connect(action, &QAction::changed, this, &MenuCommandRow::changed);
}

QString MenuCommandRow::title() const {
    return m_action ? m_action->text() : QString();
}

bool MenuCommandRow::enabled() const {
    // A divider is never enabled, and neither is a row whose action was destroyed, since the
    // QPointer then reads null; choose() ignores both.
    return m_action && m_action->isEnabled() && !m_action->isSeparator();
}

bool MenuCommandRow::separator() const {
    return m_action && m_action->isSeparator();
}

void MenuCommandRow::choose() {
    if (!enabled())
        return;
    if (m_chosen)
        m_chosen();
    // About and the reset open modal dialogs, which run an event loop of their
    // own: run the command once the press has been handled and the menu is gone.
    QMetaObject::invokeMethod(m_action, &QAction::trigger, Qt::QueuedConnection);
}

SettingsMenuState::SettingsMenuState(QObject* parent) : QObject(parent) {
    // Each row's callback leads back to selectSortOption, so a press changes the model and closes
    // both menus.
    for (SortOption option : SortOption::allCases())
        m_sortRows.append(new SortOptionRow(
            option, [this](SortOption chosen) { selectSortOption(chosen); }, this));
    connect(&ApplicationCommands::shared(), &ApplicationCommands::actionsChanged, this,
            &SettingsMenuState::updateCommandRows);
    updateCommandRows();
}

void SettingsMenuState::updateCommandRows() {
    QList<MenuCommandRow*> rows;
    for (QAction* action : ApplicationCommands::shared().actions())
        rows.append(new MenuCommandRow(
            action, [this] { setMenuOpen(false); }, this));
    // The new rows are in place before commandRowsChanged fires, so anything reading the list then
    // sees only the new rows.
    const QList<MenuCommandRow*> old = std::exchange(m_commandRows, rows);
    Q_EMIT commandRowsChanged();
    // The menu's rows may still point at the old ones until they are rebuilt.
    for (MenuCommandRow* row : old)
        row->deleteLater();
}

QQmlListProperty<MenuCommandRow> SettingsMenuState::commandRowsList() {
    return QQmlListProperty<MenuCommandRow>(this, &m_commandRows);
}

bool SettingsMenuState::submenuOpensRight(double rowLeft, double rowWidth, double submenuWidth,
                                          double windowWidth) {
    // Example: rowLeft 300, rowWidth 100, submenuWidth 250 in a 500-wide window give roomRight 100
    // and roomLeft 300; it does not fit on the right but fits on the left, so the result is false.
    // With rowLeft 100 and rowWidth 200, roomRight is 200 and roomLeft 100: it fits neither side
    // and the right has more room, so it opens right.
    const double roomRight = windowWidth - (rowLeft + rowWidth);
    const double roomLeft = rowLeft;
    return submenuWidth <= roomRight || (submenuWidth > roomLeft && roomRight >= roomLeft);
}

void SettingsMenuState::placeSortMenu(double rowLeft, double rowWidth, double submenuWidth,
                                      double windowWidth) {
    const bool onLeft = !submenuOpensRight(rowLeft, rowWidth, submenuWidth, windowWidth);
    // Only a change of side emits, so repeated measurements while the menu opens leave the arrow's
    // binding alone.
    if (onLeft == m_sortMenuOnLeft)
        return;
    m_sortMenuOnLeft = onLeft;
    Q_EMIT sortMenuSideChanged();
}

QString SettingsMenuState::sortMenuArrow() const {
    return m_sortMenuOnLeft ? QStringLiteral("chevron.left") : QStringLiteral("chevron.right");
}

void SettingsMenuState::setModel(MessagesViewModel* model) {
    // Only the current model's sortOptionChanged should move the checks; the new model's option is
    // applied right below.
    disconnect(m_connection);
    m_model = model;
    if (model)
        m_connection = connect(model, &MessagesViewModel::sortOptionChanged, this, [this] {
            updateChecks();
            Q_EMIT sortOptionChanged();
        });
    updateChecks();
    Q_EMIT modelChanged();
    Q_EMIT sortOptionChanged();
}

void SettingsMenuState::updateChecks() {
    for (SortOptionRow* row : std::as_const(m_sortRows))
        row->setChecked(m_model && m_model->sortOption() == row->option());
}

QString SettingsMenuState::settingsTitle() {
    return QCoreApplication::translate("SettingsMenu", "Settings");
}

QString SettingsMenuState::sortMenuTitle() const {
    const QString raw = m_model ? m_model->sortOption().rawValue() : QString();
    // Without a model the label ends in an empty value.
    return QCoreApplication::translate("SettingsMenu", "Contacts sort order:  %1").arg(raw);
}

QQmlListProperty<SortOptionRow> SettingsMenuState::sortRowsList() {
    return QQmlListProperty<SortOptionRow>(this, &m_sortRows);
}

QString SettingsMenuState::quitTitle() {
    return QCoreApplication::translate("SettingsMenu", "Quit");
}

std::function<void()>& SettingsMenuState::terminateAction() {
    // The application's way out: the event loop ends and its termination notices follow.
    static std::function<void()> action = [] { QCoreApplication::exit(0); };
    return action;
}

void SettingsMenuState::selectSortOption(SortOption option) {
    // Chosen again or not, the option is stored and written.
    if (m_model)
        m_model->setSortOption(option);
    // The submenu is closed on its own first, because setMenuOpen returns early, and so would not
    // close it, when the menu is already closed.
    setSortMenuOpen(false);
    setMenuOpen(false);
}

void SettingsMenuState::setMenuOpen(bool open) {
    if (open == m_menuOpen)
        return;
    m_menuOpen = open;
    Q_EMIT menuOpenChanged();
    // Closing the menu never leaves its submenu open.
    if (!open)
        setSortMenuOpen(false);
}

void SettingsMenuState::setSortMenuOpen(bool open) {
    if (open == m_sortMenuOpen)
        return;
    m_sortMenuOpen = open;
    Q_EMIT sortMenuOpenChanged();
}

void SettingsMenuState::toggleMenu() {
    setMenuOpen(!m_menuOpen);
}

void SettingsMenuState::menuClosed() {
    setMenuOpen(false);
}

void SettingsMenuState::openSortMenu() {
    // The pointer leaving a menu that is closing does not open its submenu alone.
    if (m_menuOpen)
        setSortMenuOpen(true);
}

void SettingsMenuState::sortMenuClosed() {
    setSortMenuOpen(false);
}

void SettingsMenuState::quit() {
    setMenuOpen(false);
    // With an empty action in place, Quit only closes the menu.
    if (terminateAction())
        terminateAction()();
}
