#include "settingsmenustate.h"

#include <QCoreApplication>

SortOptionRow::SortOptionRow(SortOption option, std::function<void(SortOption)> choose, QObject* parent)
    : QObject(parent), m_option(option), m_choose(std::move(choose)) {}

QString SortOptionRow::title() const {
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

SettingsMenuState::SettingsMenuState(QObject* parent) : QObject(parent) {
    for (SortOption option : SortOption::allCases())
        m_sortRows.append(new SortOptionRow(
            option, [this](SortOption chosen) { selectSortOption(chosen); }, this));
}

void SettingsMenuState::setModel(MessagesViewModel* model) {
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
    return QCoreApplication::translate("SettingsMenu", "Contacts sort order:  %1").arg(raw);
}

QQmlListProperty<SortOptionRow> SettingsMenuState::sortRowsList() {
    return QQmlListProperty<SortOptionRow>(this, &m_sortRows);
}

QString SettingsMenuState::quitTitle() {
    return QCoreApplication::translate("SettingsMenu", "Quit");
}

std::function<void()>& SettingsMenuState::terminateAction() {
    // Not quit(): that first asks every window to close, and the main window, which
    // only hides when closed, would turn the quit down.
    static std::function<void()> action = [] { QCoreApplication::exit(0); };
    return action;
}

void SettingsMenuState::selectSortOption(SortOption option) {
    // Chosen again or not, the option is stored and written.
    if (m_model)
        m_model->setSortOption(option);
    setSortMenuOpen(false);
    setMenuOpen(false);
}

void SettingsMenuState::setMenuOpen(bool open) {
    if (open == m_menuOpen)
        return;
    m_menuOpen = open;
    Q_EMIT menuOpenChanged();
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
    setSortMenuOpen(true);
}

void SettingsMenuState::sortMenuClosed() {
    setSortMenuOpen(false);
}

void SettingsMenuState::quit() {
    setMenuOpen(false);
    if (terminateAction())
        terminateAction()();
}
