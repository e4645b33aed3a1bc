#pragma once

#include <QAction>
#include <QObject>

class Updater;

// Mirrors the updater's can-check flag for the "Check for Updates…" command.
class CheckForUpdatesViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
public:
    explicit CheckForUpdatesViewModel(Updater* updater, QObject* parent = nullptr);

    [[nodiscard]] bool canCheckForUpdates() const { return m_canCheckForUpdates; }

Q_SIGNALS:
    void canCheckForUpdatesChanged();

private:
    void setCanCheckForUpdates(bool canCheck);

    bool m_canCheckForUpdates = false;
};

// The "Check for Updates…" command: asks the updater for a check the user wants to
// see the outcome of, and is disabled while the updater cannot start one.
class CheckForUpdatesView : public QAction {
    Q_OBJECT
public:
    CheckForUpdatesView(CheckForUpdatesViewModel* viewModel, Updater* updater, QObject* parent = nullptr);

    [[nodiscard]] CheckForUpdatesViewModel* checkForUpdatesViewModel() const { return m_viewModel; }

private:
    CheckForUpdatesViewModel* m_viewModel;
};
