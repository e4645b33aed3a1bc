/*
 * Derives what MessagesView shows from the model's state kind plus flags the QML sets (listBuilt
 * and the retiring pair), and announces takenDown once leaving is cheap. The model is held through
 * a QPointer, so every query reads as false once the model is gone.
 */
#include "messagesviewstate.h"

#include <QCoreApplication>

void MessagesViewState::setModel(MessagesViewModel* model) {
    // Drops the watch on the previous model first, so only the current model's state changes reach
    // this object.
    disconnect(m_connection);
    m_model = model;
    if (model)
        m_connection = connect(model, &MessagesViewModel::stateChanged, this, [this] {
            Q_EMIT stateChanged();
            Q_EMIT loadingChanged();
            // A state change can end the list, and that may be all that was holding back the
            // announcement.
            announceTakenDown();
        });
    Q_EMIT modelChanged();
    Q_EMIT stateChanged();
    Q_EMIT loadingChanged();
}

bool MessagesViewState::stateIs(MessagesViewModel::State::Kind kind) const {
    return m_model && m_model->state().kind == kind;
}

void MessagesViewState::setListBuilt(bool built) {
    if (built == m_listBuilt)
        return;
    m_listBuilt = built;
    Q_EMIT listBuiltChanged();
    Q_EMIT loadingChanged();
}

void MessagesViewState::setRetiring(bool retiring) {
    if (retiring == m_retiring)
        return;
    m_retiring = retiring;
    Q_EMIT retiringChanged();
    announceTakenDown();
}

void MessagesViewState::setListTakenDown(bool takenDown) {
    if (takenDown == m_listTakenDown)
        return;
    m_listTakenDown = takenDown;
    Q_EMIT retiringChanged();
    announceTakenDown();
}

void MessagesViewState::announceTakenDown() {
    // Example: retiring while the list shows and listTakenDown is false returns here; once the
    // state turns to error or loading, or the list is taken down, it goes through.
    if (!m_retiring || m_takenDownAnnounced || (showsList() && !m_listTakenDown))
        return;
    m_takenDownAnnounced = true;
    // Whoever takes the view away does so outside the binding that got here.
    QMetaObject::invokeMethod(this, &MessagesViewState::takenDown, Qt::QueuedConnection);
}

bool MessagesViewState::showsLoading() const {
    // A messages state whose list has not yet built its first rows still shows the progress
    // indicator.
    return stateIs(MessagesViewModel::State::Kind::loading) || (showsList() && !m_listBuilt);
}

bool MessagesViewState::showsError() const {
    return stateIs(MessagesViewModel::State::Kind::error);
}

bool MessagesViewState::showsList() const {
    return stateIs(MessagesViewModel::State::Kind::messages);
}

QString MessagesViewState::errorText() const {
    if (!showsError())
        return {};
    return QCoreApplication::translate("MessagesView", "An error occurred: %1")
        .arg(m_model->state().error.localizedDescription);
}

QString MessagesViewState::retryTitle() {
    return QCoreApplication::translate("MessagesView", "Retry");
}

void MessagesViewState::retry() {
    if (m_model)
        m_model->loadMessageGroups();
}
