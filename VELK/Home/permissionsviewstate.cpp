/*
 * Derives which permission cards the view shows from the AppModel's two grant statuses, and asks
 * the model to refresh its app state each time the view becomes shown. setModel swaps the status
 * subscriptions, and each setter re-runs updateShown. updateShown fires the refresh only on the
 * change from hidden to shown.
 */
#include "permissionsviewstate.h"

#include "appmodel.h"

#include <QCoreApplication>

QObject* PermissionsViewState::model() const {
    return m_appModel.data();
}

void PermissionsViewState::setModel(QObject* model) {
    // The old subscriptions are cut first, so a previous model's status changes no longer emit
    // cardsChanged.
    for (const auto& subscription : std::as_const(m_modelSubscriptions))
        disconnect(subscription);
    m_modelSubscriptions.clear();
    m_appModel = qobject_cast<AppModel*>(model);
    if (m_appModel)
        m_modelSubscriptions = m_appModel->connectStatuses(this, &PermissionsViewState::cardsChanged);
    Q_EMIT modelChanged();
    Q_EMIT cardsChanged();
    updateShown();
}

void PermissionsViewState::setViewVisible(bool visible) {
    m_viewVisible = visible;
    Q_EMIT viewVisibleChanged();
    updateShown();
}

void PermissionsViewState::setWindowVisibility(int visibility) {
    m_windowVisibility = visibility;
    Q_EMIT windowVisibilityChanged();
    updateShown();
}

void PermissionsViewState::updateShown() {
    // Shown needs a model, a visible view and a window in any state but Hidden. Setting an already
    // shown state again does not refresh a second time.
    const bool shown = m_appModel && m_viewVisible && m_windowVisibility != QWindow::Hidden;
    const bool appears = shown && !m_shown;
    m_shown = shown;
    if (appears)
        m_appModel->refreshAppState();
}

bool PermissionsViewState::showsContactsCard() const {
    return m_appModel && m_appModel->contactsAccess() != Contacts::AuthorizationStatus::authorized;
}

bool PermissionsViewState::showsFullDiskAccessCard() const {
    return m_appModel && m_appModel->fullDiskAccess() != FullDiskAccessStatus::authorized;
}

QString PermissionsViewState::title() {
    return QCoreApplication::translate("PermissionsView", "Enable permissions");
}

QString PermissionsViewState::subtitle() {
    return QCoreApplication::translate("PermissionsView",
                                       "VELK works with access to the following permissions");
}
