/*
 * Tracks the Full Disk Access and contacts grants and derives from them the app state that gates
 * the views. The constructor starts an asynchronous check and wires both change signals to
 * updateAppState(), so every status assignment re-derives the state. checkPermissions() queries
 * only statuses not yet authorized and stops if the model is destroyed while it waits.
 */
#include "appmodel.h"

#include "console.h"
#include "contactstore.h"
#include "tasks.h"

#include <QPointer>

AppModel::AppModel(QObject* parent) : QObject(parent) {
    m_hiveViewModel = new HiveViewModel(this);
    // observePermissions() then derives the state at once; with both statuses starting at
    // notDetermined, the initial authorized value becomes requestingPermissions.
    startTask(this, [this] { return checkPermissions(); });
    observePermissions();
}

void AppModel::setFullDiskAccess(FullDiskAccessStatus status) {
    m_fullDiskAccess = status;
    Q_EMIT fullDiskAccessChanged();
}

void AppModel::setContactsAccess(Contacts::AuthorizationStatus status) {
    m_contactsAccess = status;
    Q_EMIT contactsAccessChanged();
}

void AppModel::setAppState(AppState state) {
    m_appState = state;
    Q_EMIT appStateChanged();
}

QCoro::Task<void> AppModel::checkPermissions() {
    // The model may be destroyed while a query is outstanding; nothing of it may
    // be touched after that.
    const QPointer<AppModel> self(this);

    // Each query is awaited before the next, and self is checked after every suspension point
    // before any member is touched.
    if (m_fullDiskAccess != FullDiskAccessStatus::authorized) {
        const FullDiskAccessAuthorizer authorizer = m_fullDiskAccessAuthorizer();
        auto query = authorizer.authorizationStatus();
        const FullDiskAccessStatus status = co_await query;
        if (!self)
            co_return;
        setFullDiskAccess(status);
        printLine(QStringLiteral("fullDiskAccess: ") + toQString(status));
    }

    // The outcome of the request itself is ignored: whether it succeeds or throws, the status read
    // afterwards is what gets stored.
    if (m_contactsAccess != Contacts::AuthorizationStatus::authorized) {
        const Contacts::ContactStore store;
        try {
            auto request = store.requestAccess();
            co_await request;
        } catch (const std::exception&) {
            // The status read next tells what the request could not.
        }
        if (!self)
            co_return;
        const Contacts::AuthorizationStatus status = Contacts::ContactStore::authorizationStatus();
        setContactsAccess(status);
        printLine(QStringLiteral("contactsAccess: ") + Contacts::statusText(status));
    }
}

void AppModel::observePermissions() {
    updateAppState(m_fullDiskAccess, m_contactsAccess);
    // The connections belong to the model, so a gone model receives nothing.
    const auto update = [this] { updateAppState(m_fullDiskAccess, m_contactsAccess); };
    m_cancellables.append(connect(this, &AppModel::fullDiskAccessChanged, this, update));
    m_cancellables.append(connect(this, &AppModel::contactsAccessChanged, this, update));
}

void AppModel::updateAppState(FullDiskAccessStatus fullDiskAccess,
                              Contacts::AuthorizationStatus contactsAccess) {
    const bool authorized = fullDiskAccess == FullDiskAccessStatus::authorized &&
                            contactsAccess == Contacts::AuthorizationStatus::authorized;
    setAppState(authorized ? AppState::authorized : AppState::requestingPermissions);
}

// Only ever moves the state to authorized; if either status is not authorized, the state is left
// as it is, so requestingPermissions stays.
void AppModel::refreshAppState() {
    if (m_fullDiskAccess == FullDiskAccessStatus::authorized &&
        m_contactsAccess == Contacts::AuthorizationStatus::authorized)
        setAppState(AppState::authorized);
}
