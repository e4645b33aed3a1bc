#pragma once

#include "fulldiskaccessauthorizer.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The onboarding screen's model: watches the Full Disk Access grant from the
// moment it is built and hands every status to its host's callback until the
// grant is given; opens the privacy settings pane on request. Watching does not
// depend on the model: it goes on after the model is gone, until the stream ends.
class FullDiskAccessModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("FullDiskAccessModel is built by its host with a status callback")

public:
    using StatusCallback = std::function<void(FullDiskAccessStatus)>;

    explicit FullDiskAccessModel(StatusCallback onAuthorizationStatusChange, QObject* parent = nullptr);

    // Opens the privacy settings pane.
    QCoro::Task<void> requestAuthorization();
    // Relays the authorizer's stream to the callback until the stream ends.
    QCoro::Task<void> observeAuthorizationStatus();

    // The grant button's action: starts a request of its own on each press.
    Q_INVOKABLE void startAuthorizationRequest();

private:
    FullDiskAccessAuthorizer m_fullDiskAccessAuthorizer;
    StatusCallback m_onAuthorizationStatusChange;
};
