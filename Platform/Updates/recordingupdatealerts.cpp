/*
 * Records alerts instead of showing them. Each show method packs its arguments into an Alert and
 * passes it to present. present appends the Alert, emits presented and, when holding, waits for
 * released. An available update is answered with the preset m_opensPage.
 */
#include "updatealerts.h"

#include <QCoroSignal>

// Built outside the coroutines: g++ 12 destroys braced temporaries in a
// co_await operand twice.
QCoro::Task<void> RecordingUpdateAlerts::showUpToDate(QString currentVersion) {
    Alert alert{Kind::upToDate, std::move(currentVersion), std::nullopt, {}};
    co_await present(std::move(alert));
}

QCoro::Task<bool> RecordingUpdateAlerts::showUpdateAvailable(AppcastItem update, QString currentVersion) {
    Alert alert{Kind::updateAvailable, std::move(currentVersion), std::move(update), {}};
    co_await present(std::move(alert));
    co_return m_opensPage;
}

QCoro::Task<void> RecordingUpdateAlerts::showError(QString message) {
    Alert alert{Kind::error, {}, std::nullopt, std::move(message)};
    co_await present(std::move(alert));
}

// One emission resumes every present that is waiting, all at once.
void RecordingUpdateAlerts::release() {
    Q_EMIT released();
}

QCoro::Task<void> RecordingUpdateAlerts::present(Alert alert) {
    m_alerts.append(std::move(alert));
    // Holding is read before presented is emitted, so a handler that changes it affects only later
    // alerts.
    const bool holding = m_holding;
    Q_EMIT presented();
    if (holding)
        co_await qCoro(this, &RecordingUpdateAlerts::released);
}
