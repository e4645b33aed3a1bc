/*
 * Keeps the Messages tab's built views as a one-role list model. open appends a shown tab and
 * retireAll flags every tab. A retiring tab that the view reports as taken down is then removed
 * from the list and deleted later.
 */
#include "messagestabs.h"

void MessagesTab::retire() {
    // Retiring a tab twice emits nothing more.
    if (m_retiring)
        return;
    m_retiring = true;
    Q_EMIT retiringChanged();
}

void MessagesTab::takenDown() {
    // A report from a tab that is still shown is ignored, so only retired tabs leave the list.
    if (m_retiring)
        Q_EMIT wentDown();
}

void MessagesTabs::open(MessagesViewModel* model) {
    auto* tab = new MessagesTab(model, this);
    connect(tab, &MessagesTab::wentDown, this, [this, tab] { remove(tab); });
    beginInsertRows({}, int(m_tabs.size()), int(m_tabs.size()));
    m_tabs.append(tab);
    endInsertRows();
}

void MessagesTabs::retireAll() {
    for (MessagesTab* tab : std::as_const(m_tabs))
        tab->retire();
}

void MessagesTabs::remove(MessagesTab* tab) {
    const int row = int(m_tabs.indexOf(tab));
    // A tab already removed, or never in the list, is left alone.
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    m_tabs.removeAt(row);
    endRemoveRows();
    tab->deleteLater();
}

int MessagesTabs::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_tabs.size());
}

QVariant MessagesTabs::data(const QModelIndex& index, int role) const {
    if (role != Qt::UserRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return QVariant::fromValue(m_tabs.at(index.row()));
}

QHash<int, QByteArray> MessagesTabs::roleNames() const {
    return {{Qt::UserRole, "tab"}};
}
