/*
 * Binds the onboarding model to the authorizer taken from the dependency registry. The constructor
 * starts relaying statuses at once and drops the task unawaited. Each grant-button press likewise
 * starts and drops its own request task.
 */
#include "fulldiskaccessmodel.h"

#include "dependencies.h"

namespace {

// Takes copies, so the relay outlives the model that started it.
QCoro::Task<void> relayStatuses(FullDiskAccessAuthorizer authorizer,
                                FullDiskAccessModel::StatusCallback onAuthorizationStatusChange) {
    auto stream = authorizer.observeAuthorizationStatus();
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it)
        onAuthorizationStatusChange(*it);
}

QCoro::Task<void> request(FullDiskAccessAuthorizer authorizer) {
    co_await authorizer.requestAuthorization();
}

} // namespace

FullDiskAccessModel::FullDiskAccessModel(StatusCallback onAuthorizationStatusChange, QObject* parent)
    : QObject(parent), m_fullDiskAccessAuthorizer(Dependencies::get<FullDiskAccessAuthorizerKey>()),
      m_onAuthorizationStatusChange(std::move(onAuthorizationStatusChange)) {
    // The relay's task is dropped here; nothing in the model keeps or awaits it.
    [[maybe_unused]] auto watching = observeAuthorizationStatus();
}

QCoro::Task<void> FullDiskAccessModel::requestAuthorization() {
    return request(m_fullDiskAccessAuthorizer);
}

QCoro::Task<void> FullDiskAccessModel::observeAuthorizationStatus() {
    return relayStatuses(m_fullDiskAccessAuthorizer, m_onAuthorizationStatusChange);
}

// Pressing twice starts two independent requests; nothing coalesces them.
void FullDiskAccessModel::startAuthorizationRequest() {
    [[maybe_unused]] auto requesting = requestAuthorization();
}
