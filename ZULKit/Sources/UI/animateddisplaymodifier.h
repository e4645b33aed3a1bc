#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class DelayedTransition;

// The entrance animation, attached to any item:
//
//     Text {
//         AnimatedDisplayModifier.animated: viewState.animated
//         AnimatedDisplayModifier.duration: 0.75
//         AnimatedDisplayModifier.delay: 1
//     }
//
// While `animated` is false the item is transparent and 10 pixels above its place;
// when it turns true the item waits `delay` seconds, then slides down into place
// while it fades in, over `duration` seconds with an ease-in-out curve (and back
// the same way when it turns false). The value the item is declared with takes
// effect at once: only later changes animate.
class AnimatedDisplayModifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AnimatedDisplayModifier is used through its attached properties")
    QML_ATTACHED(AnimatedDisplayModifier)

    Q_PROPERTY(bool animated READ animated WRITE setAnimated NOTIFY animatedChanged)
    Q_PROPERTY(qreal duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(qreal delay READ delay WRITE setDelay NOTIFY delayChanged)
    // What is applied to the item now, mid-animation included.
    Q_PROPERTY(qreal offset READ offset NOTIFY displayChanged)
    Q_PROPERTY(qreal opacity READ opacity NOTIFY displayChanged)

public:
    static constexpr qreal hiddenOffset = -10;

    explicit AnimatedDisplayModifier(QObject* parent = nullptr);
    ~AnimatedDisplayModifier() override;

    static AnimatedDisplayModifier* qmlAttachedProperties(QObject* object);

    [[nodiscard]] bool animated() const { return m_animated; }
    void setAnimated(bool animated);
    [[nodiscard]] qreal duration() const { return m_duration; }
    void setDuration(qreal seconds);
    [[nodiscard]] qreal delay() const { return m_delay; }
    void setDelay(qreal seconds);

    [[nodiscard]] qreal offset() const;
    [[nodiscard]] qreal opacity() const;

Q_SIGNALS:
    void animatedChanged();
    void durationChanged();
    void delayChanged();
    void displayChanged();

private:
    void setProgress(qreal progress);
    void apply();

    bool m_animated = false;
    bool m_assigned = false;
    qreal m_duration = 0.35;
    qreal m_delay = 0;
    // 0: hidden and raised; 1: shown in place.
    qreal m_progress = 0;
    QPointer<QQuickItem> m_item;
    QPointer<QObject> m_translate;
    DelayedTransition* m_transition = nullptr;
};
