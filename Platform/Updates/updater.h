#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

struct UpdaterOptions {
    // The running application's version; empty means QCoreApplication::applicationVersion().
    QString currentVersion;
    // Time between scheduled checks, counted from the end of the last check.
    std::chrono::milliseconds checkInterval = std::chrono::hours(24);
    // How long the whole fetch of the feed may take, however its answer trickles in.
    std::chrono::milliseconds requestTimeout = std::chrono::seconds(30);
    // A feed larger than this is cut off rather than read into memory; a feed of
    // hundreds of releases with their notes stays well below it.
    qint64 maxFeedBytes = 8 * 1024 * 1024;
};

// Finds out whether a newer version of the application has been published. It
// reads the update feed named by the "updateFeedURL" setting, compares the newest
// release with the running version and tells the user through the UpdateAlerts
// dependency. Nothing is ever downloaded besides the feed, and nothing is run.
//
// Once started it checks in the background on a schedule; a background check only
// speaks up when there is a newer version. While a check (and its alert) is under
// way, or before the updater is started, canCheckForUpdates is false.
class Updater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
public:
    explicit Updater(UpdaterOptions options = {}, QObject* parent = nullptr);
    ~Updater() override;

    // Allows checks and starts the schedule; later calls do nothing.
    void start();
    [[nodiscard]] bool isStarted() const { return m_started; }
    [[nodiscard]] bool canCheckForUpdates() const { return m_started && !m_sessionInProgress; }
    [[nodiscard]] QString currentVersion() const;

public Q_SLOTS:
    // A check the user asked for: every outcome is shown.
    void checkForUpdates();
    // A check nobody asked for: only a newer version is shown.
    void checkForUpdatesInBackground();

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheckForUpdates);

private:
    QCoro::Task<void> runCheck(bool userInitiated);
    void setSessionInProgress(bool inProgress);
    void scheduleNextCheck();

    UpdaterOptions m_options;
    QTimer m_schedule;
    bool m_started = false;
    bool m_sessionInProgress = false;
};
