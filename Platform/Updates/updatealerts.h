#pragma once

#include "appcast.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// How the updater tells the user what a check found. Each alert finishes when the
// user has dismissed it.
class UpdateAlerts {
public:
    virtual ~UpdateAlerts() = default;

    // The running version is the newest one.
    virtual QCoro::Task<void> showUpToDate(QString currentVersion) = 0;
    // A newer version exists; answers whether the user asked to open its page.
    virtual QCoro::Task<bool> showUpdateAvailable(AppcastItem update, QString currentVersion) = 0;
    // The check failed; `message` says why.
    virtual QCoro::Task<void> showError(QString message) = 0;
};

// Records every alert instead of showing it (tests, and the test value of the key).
// The user's answer to an available update is set beforehand; holding keeps each
// alert open until release(), as a user who has not yet answered would.
class RecordingUpdateAlerts final : public QObject, public UpdateAlerts {
    Q_OBJECT
public:
    enum class Kind { upToDate, updateAvailable, error };
    struct Alert {
        Kind kind;
        QString currentVersion;
        std::optional<AppcastItem> update;
        QString errorMessage;
    };

    QCoro::Task<void> showUpToDate(QString currentVersion) override;
    QCoro::Task<bool> showUpdateAvailable(AppcastItem update, QString currentVersion) override;
    QCoro::Task<void> showError(QString message) override;

    [[nodiscard]] QList<Alert> alerts() const { return m_alerts; }
    void setOpensPage(bool opensPage) { m_opensPage = opensPage; }
    void setHolding(bool holding) { m_holding = holding; }
    // Dismisses every alert being held.
    void release();

Q_SIGNALS:
    void presented();
    void released();

private:
    QCoro::Task<void> present(Alert alert);

    QList<Alert> m_alerts;
    bool m_opensPage = false;
    bool m_holding = false;
};

// Dialogs of the desktop (QMessageBox); needs a QApplication.
class MessageBoxUpdateAlerts final : public UpdateAlerts {
public:
    QCoro::Task<void> showUpToDate(QString currentVersion) override;
    QCoro::Task<bool> showUpdateAvailable(AppcastItem update, QString currentVersion) override;
    QCoro::Task<void> showError(QString message) override;
};

struct UpdateAlertsKey {
    using Value = std::shared_ptr<UpdateAlerts>;
    static Value liveValue() { return std::make_shared<MessageBoxUpdateAlerts>(); }
    static Value testValue() { return std::make_shared<RecordingUpdateAlerts>(); }
};
