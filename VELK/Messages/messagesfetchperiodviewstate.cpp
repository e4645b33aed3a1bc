/*
 * Bridges the fetch-period slider to a MessagesViewModel. It reads the model's days for the value
 * and text, forwards the model's change signal as daysChanged, and writes truncated slider values
 * back.
 */
#include "messagesfetchperiodviewstate.h"

#include <QCoreApplication>

#include <cmath>

void MessagesFetchPeriodViewState::setModel(MessagesViewModel* model) {
    // Cuts the previous model's forwarding before the new one is connected.
    disconnect(m_connection);
    m_model = model;
    if (model)
        m_connection = connect(model, &MessagesViewModel::daysToFetchChanged, this,
                               &MessagesFetchPeriodViewState::daysChanged);
    Q_EMIT modelChanged();
    Q_EMIT daysChanged();
}

QString MessagesFetchPeriodViewState::title() {
    return QCoreApplication::translate("MessagesFetchPeriodView", "Messages from:");
}

double MessagesFetchPeriodViewState::sliderValue() const {
    return m_model ? double(m_model->daysToFetch()) : minimumDays;
}

QString MessagesFetchPeriodViewState::daysText() const {
    return m_model ? daysAgoText(m_model->daysToFetch()) : QString();
}

QString MessagesFetchPeriodViewState::daysAgoText(qint64 days) {
    return days == 1 ? QCoreApplication::translate("MessagesFetchPeriodView", "%1 day ago").arg(days)
                     : QCoreApplication::translate("MessagesFetchPeriodView", "%1 days ago").arg(days);
}

void MessagesFetchPeriodViewState::setSliderValue(double value) {
    if (!m_model || !std::isfinite(value))
        return;
    // NaN or infinity is dropped. 3.9 truncates to 3 and -0.5 to 0, with no clamping to the
    // slider's range here.
    m_model->setDaysToFetch(qint64(std::trunc(value)));
}
