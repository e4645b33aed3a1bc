/*
 * Mirrors the updater's ability to check for updates into a menu action. The view model follows
 * Updater::canCheckForUpdates, the action's enabled state follows the view model's flag, and
 * triggering the action calls Updater::checkForUpdates.
 */
#include "checkforupdatesview.h"

#include "observation.h"
#include "updater.h"

#include <QCoreApplication>

CheckForUpdatesViewModel::CheckForUpdatesViewModel(Updater* updater, QObject* parent) : QObject(parent) {
    subscribe(updater, &Updater::canCheckForUpdates, &Updater::canCheckForUpdatesChanged, this,
              [this](bool canCheck) { setCanCheckForUpdates(canCheck); });
}

void CheckForUpdatesViewModel::setCanCheckForUpdates(bool canCheck) {
    m_canCheckForUpdates = canCheck;
    Q_EMIT canCheckForUpdatesChanged();
}

CheckForUpdatesView::CheckForUpdatesView(CheckForUpdatesViewModel* viewModel, Updater* updater,
                                         QObject* parent)
    : QAction(QCoreApplication::translate("VELKApp", "Check for Updates\u2026"), parent),
      m_viewModel(viewModel) {
    // The action takes ownership of the view model, which is deleted along with it.
    viewModel->setParent(this);
    subscribe(viewModel, &CheckForUpdatesViewModel::canCheckForUpdates,
              &CheckForUpdatesViewModel::canCheckForUpdatesChanged, this,
              [this](bool canCheck) { setEnabled(canCheck); });
    connect(this, &QAction::triggered, updater, &Updater::checkForUpdates);
}
