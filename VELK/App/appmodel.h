#pragma once

#include "addressbookcontact.h"
#include "dependencies.h"
#include "fulldiskaccessauthorizer.h"
#include "fulldiskaccessstatus.h"
#include "hiveviewmodel.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>

// The application's model of the two grants it needs: Full Disk Access, to read
// the Messages database, and access to the address book. Both are queried at
// start-up only; the views decide from the two published statuses whether to show
// the permission screens. One instance per process, made by the application
// delegate and handed to every content view.
class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        FullDiskAccess::FullDiskAccessStatus fullDiskAccess READ fullDiskAccess NOTIFY fullDiskAccessChanged)
    Q_PROPERTY(Contacts::AuthorizationStatus contactsAccess READ contactsAccess NOTIFY contactsAccessChanged)
    Q_PROPERTY(HiveViewModel* hiveViewModel READ hiveViewModel CONSTANT)
    Q_PROPERTY(AppState appState READ appState NOTIFY appStateChanged)
public:
    // The gate derived from the two statuses.
    enum class AppState { requestingPermissions, authorized };
    Q_ENUM(AppState)

    // Makes the grid's view model (and with it the shared grouping service), starts
    // the permission check on the event loop and derives the gate at once, so the
    // model starts out requesting permissions.
    explicit AppModel(QObject* parent = nullptr);

    // Published properties: each change signal is emitted on every assignment.
    [[nodiscard]] FullDiskAccessStatus fullDiskAccess() const { return m_fullDiskAccess; }
    void setFullDiskAccess(FullDiskAccessStatus status);
    [[nodiscard]] Contacts::AuthorizationStatus contactsAccess() const { return m_contactsAccess; }
    void setContactsAccess(Contacts::AuthorizationStatus status);
    // Held for the model's lifetime so that the grouping service starts watching early.
    [[nodiscard]] HiveViewModel* hiveViewModel() const { return m_hiveViewModel; }
    [[nodiscard]] AppState appState() const { return m_appState; }

    // Queries each status that is not authorized yet, stores it and prints
    // "fullDiskAccess: <status>" / "contactsAccess: <status>". A status already
    // authorized is neither queried nor printed. Ends quietly if the model is
    // destroyed while it waits.
    QCoro::Task<void> checkPermissions();
    // Re-derives the gate whenever either status is assigned, starting with the
    // current pair.
    void observePermissions();
    // `authorized` when both are authorized, otherwise `requestingPermissions`;
    // assigns on every call.
    void updateAppState(FullDiskAccessStatus fullDiskAccess, Contacts::AuthorizationStatus contactsAccess);
    // Opens the gate when both stored statuses are authorized; never closes it and
    // queries nothing.
    void refreshAppState();

    // Calls `onChange` in `context` whenever either status is assigned; the
    // connections end with the context or when disconnected.
    template <typename Receiver, typename Slot>
    QList<QMetaObject::Connection> connectStatuses(Receiver* context, Slot onChange) {
        return {connect(this, &AppModel::fullDiskAccessChanged, context, onChange),
                connect(this, &AppModel::contactsAccessChanged, context, onChange)};
    }

Q_SIGNALS:
    void fullDiskAccessChanged();
    void contactsAccessChanged();
    void appStateChanged();

private:
    void setAppState(AppState state);

    FullDiskAccessStatus m_fullDiskAccess = FullDiskAccessStatus::notDetermined;
    Contacts::AuthorizationStatus m_contactsAccess = Contacts::AuthorizationStatus::notDetermined;
    HiveViewModel* m_hiveViewModel = nullptr;
    AppState m_appState = AppState::authorized;
    Dependency<FullDiskAccessAuthorizerKey> m_fullDiskAccessAuthorizer;
    QList<QMetaObject::Connection> m_cancellables;
};
