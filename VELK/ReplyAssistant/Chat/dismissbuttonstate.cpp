/*
 * Drives the dismiss button's hide effect. dismissTapped hides the button, starts a spring that
 * feeds hideProgress (capsule opacity and scale derive from it) and a linear smoke animation, then
 * schedules the row's action on an application-owned timer. reset stops both animations and
 * restores the shown state for a reused row.
 */
#include "dismissbuttonstate.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace {

// The spring on the animation clock, so it follows the window's frames (and a
// test's hand).
class SpringAnimation : public QAbstractAnimation {
public:
    SpringAnimation(QObject* parent, std::function<void(qreal)> onPosition)
        : QAbstractAnimation(parent), m_onPosition(std::move(onPosition)) {}
    // Long enough for this spring to have come to rest.
    [[nodiscard]] int duration() const override { return 1000; }

protected:
    // At or past 1000 ms it reports exactly 1, so the last frame rests on the target; e.g. at 300
    // ms it reports springPosition(0.3, 0.3, 0.7).
    void updateCurrentTime(int currentTime) override {
        const bool done = currentTime >= duration();
        m_onPosition(done ? 1.0
                          : DismissButtonState::springPosition(currentTime / 1000.0,
                                                               DismissButtonState::springResponse,
                                                               DismissButtonState::springDampingFraction));
    }

private:
    std::function<void(qreal)> m_onPosition;
};

} // namespace

DismissButtonState::DismissButtonState(QObject* parent) : QObject(parent) {
    m_spring = new SpringAnimation(this, [this](qreal position) {
        m_hideProgress = position;
        Q_EMIT hideProgressChanged();
    });
    m_smoke = new QVariantAnimation(this);
    m_smoke->setStartValue(0.0);
    m_smoke->setEndValue(1.0);
    m_smoke->setDuration(int(smokeDuration.count()));
    m_smoke->setEasingCurve(QEasingCurve::Linear);
    connect(m_smoke, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_smokeProgress = value.toReal();
        Q_EMIT smokeProgressChanged();
    });
}

DismissButtonState::~DismissButtonState() = default;

QString DismissButtonState::title() {
    return QCoreApplication::translate("DismissButton", "GHOST");
}

qreal DismissButtonState::capsuleOpacity() const {
    // hideProgress can overshoot past 1, making 1 − progress negative; the bound keeps opacity
    // within 0 to 1.
    return qBound<qreal>(0, 1 - m_hideProgress, 1);
}

qreal DismissButtonState::capsuleScale() const {
    // Shrinks to 60% at progress 1; the floor at 0 matters only beyond progress 2.5.
    return qMax<qreal>(0, 1 - 0.4 * m_hideProgress);
}

bool DismissButtonState::smokeVisible() const {
    return !m_isVisible && m_smokeProgress < 1;
}

// A fraction of 1 or more takes the critical form. With 0.3 s and 0.7, omega ≈ 20.9 rad/s and the
// damped frequency ≈ 14.96 rad/s.
double DismissButtonState::springPosition(double seconds, double response, double dampingFraction) {
    // Response is the period of the undamped spring.
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = dampingFraction;
    if (zeta >= 1)
        return 1 - std::exp(-omega * seconds) * (1 + omega * seconds);
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * seconds) *
                   (std::cos(omegaD * seconds) + zeta * omega / omegaD * std::sin(omegaD * seconds));
}

void DismissButtonState::dismissTapped(const QVariant& action) {
    m_isVisible = false;
    Q_EMIT isVisibleChanged();
    // Emitted because smokeVisible depends on isVisible, which just changed.
    Q_EMIT smokeProgressChanged();
    m_spring->start();
    m_smoke->start();
    const RowAction rowAction = action.value<RowAction>();
    if (!rowAction.run)
        return;
    // Timed apart from this button, which may be gone by then.
    QTimer::singleShot(actionDelay, Qt::PreciseTimer, QCoreApplication::instance(), rowAction.run);
}

void DismissButtonState::reset() {
    m_spring->stop();
    m_smoke->stop();
    m_isVisible = true;
    m_hideProgress = 0;
    m_smokeProgress = 0;
    Q_EMIT isVisibleChanged();
    Q_EMIT hideProgressChanged();
    Q_EMIT smokeProgressChanged();
}
