/*
 * Owns an Updater as a Qt child made in the constructor, optionally starts it at once, and
 * forwards start and check requests to it.
 */
#include "standardupdatercontroller.h"

StandardUpdaterController::StandardUpdaterController(bool startingUpdater, UpdaterOptions options,
                                                     QObject* parent)
    : QObject(parent), m_updater(new Updater(std::move(options), this)) {
    if (startingUpdater)
        m_updater->start();
}

void StandardUpdaterController::startUpdater() {
    m_updater->start();
}

void StandardUpdaterController::checkForUpdates() {
    m_updater->checkForUpdates();
}
