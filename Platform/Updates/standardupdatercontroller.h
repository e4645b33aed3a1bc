#pragma once

#include "updater.h"

#include <QObject>

// The application's hold on the updater: made once when the application is
// created, it owns the updater and, when asked, starts it at once.
class StandardUpdaterController : public QObject {
    Q_OBJECT
public:
    explicit StandardUpdaterController(bool startingUpdater, UpdaterOptions options = {},
                                       QObject* parent = nullptr);

    [[nodiscard]] Updater* updater() const { return m_updater; }
    // Starts the updater when it was not started at creation.
    void startUpdater();

public Q_SLOTS:
    // The action of a "Check for Updates…" command.
    void checkForUpdates();

private:
    Updater* m_updater;
};
