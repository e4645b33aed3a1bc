#include "animateddisplaymodifier.h"

#include <QAbstractAnimation>
#include <QEasingCurve>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QQuickItem>

#include <functional>

namespace {

// The system's ease-in-out timing curve.
QEasingCurve easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

int milliseconds(qreal seconds) {
    return qMax(0, qRound(seconds * 1000));
}

} // namespace

// The wait and the transition as one animation on the animation clock. (A pause
// animation of its own would be timed by a wall-clock timer instead, which a test
// cannot drive.)
class DelayedTransition : public QAbstractAnimation {
public:
    DelayedTransition(QObject* parent, std::function<void(qreal)> onProgress)
        : QAbstractAnimation(parent), m_onProgress(std::move(onProgress)) {}

    void start(qreal from, qreal to, int delay, int duration) {
        stop();
        m_from = from;
        m_to = to;
        m_delay = delay;
        m_duration = duration;
        QAbstractAnimation::start();
    }

    [[nodiscard]] int duration() const override { return m_delay + m_duration; }

protected:
    void updateCurrentTime(int currentTime) override {
        if (currentTime < m_delay)
            return;
        const qreal linear = m_duration > 0 ? qreal(currentTime - m_delay) / m_duration : 1.0;
        const qreal eased = m_curve.valueForProgress(qBound<qreal>(0, linear, 1));
        m_onProgress(m_from + (m_to - m_from) * eased);
    }

private:
    std::function<void(qreal)> m_onProgress;
    QEasingCurve m_curve = easeInOut();
    qreal m_from = 0;
    qreal m_to = 1;
    int m_delay = 0;
    int m_duration = 0;
};

AnimatedDisplayModifier::AnimatedDisplayModifier(QObject* parent)
    : QObject(parent), m_item(qobject_cast<QQuickItem*>(parent)),
      m_transition(new DelayedTransition(this, [this](qreal progress) { setProgress(progress); })) {
    apply();
}

AnimatedDisplayModifier::~AnimatedDisplayModifier() = default;

AnimatedDisplayModifier* AnimatedDisplayModifier::qmlAttachedProperties(QObject* object) {
    return new AnimatedDisplayModifier(object);
}

void AnimatedDisplayModifier::setAnimated(bool animated) {
    // The first value comes from the item's declaration and is where the item
    // starts; only later changes animate.
    const bool first = !m_assigned;
    m_assigned = true;
    if (animated == m_animated && !first)
        return;
    const bool changed = animated != m_animated;
    m_animated = animated;
    if (changed)
        Q_EMIT animatedChanged();

    const qreal target = animated ? 1.0 : 0.0;
    if (first) {
        m_transition->stop();
        setProgress(target);
        return;
    }
    m_transition->start(m_progress, target, milliseconds(m_delay), milliseconds(m_duration));
}

void AnimatedDisplayModifier::setDuration(qreal seconds) {
    if (qFuzzyCompare(seconds, m_duration))
        return;
    m_duration = seconds;
    Q_EMIT durationChanged();
}

void AnimatedDisplayModifier::setDelay(qreal seconds) {
    if (qFuzzyCompare(seconds, m_delay))
        return;
    m_delay = seconds;
    Q_EMIT delayChanged();
}

qreal AnimatedDisplayModifier::offset() const {
    return hiddenOffset * (1.0 - m_progress);
}

qreal AnimatedDisplayModifier::opacity() const {
    return m_progress;
}

void AnimatedDisplayModifier::setProgress(qreal progress) {
    m_progress = progress;
    apply();
    Q_EMIT displayChanged();
}

void AnimatedDisplayModifier::apply() {
    if (!m_item)
        return;
    m_item->setOpacity(opacity());
    if (!m_translate) {
        // Qt Quick offers its transforms to QML only, so the offset is a Translate
        // made by the item's own engine and appended to its transform list.
        QQmlEngine* engine = qmlEngine(m_item);
        if (!engine)
            return;
        QQmlComponent component(engine);
        component.setData("import QtQuick\nTranslate {}\n", QUrl());
        m_translate = component.create(qmlContext(m_item));
        if (!m_translate)
            return;
        m_translate->setParent(this);
        QQmlListReference(m_item, "transform").append(m_translate);
    }
    m_translate->setProperty("y", offset());
}
