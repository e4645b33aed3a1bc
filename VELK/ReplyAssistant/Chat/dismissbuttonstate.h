#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

class QAbstractAnimation;
class QVariantAnimation;

// An action a view hands to a control, carried through QML as an opaque value:
// it runs in C++, with what it needs captured, even after the items that held
// it are gone.
struct RowAction {
    std::function<void()> run;
};
Q_DECLARE_METATYPE(RowAction)

// DismissButton's own state: shown until pressed, then hidden with a spring while
// a puff of smoke plays where it was; the row's action runs a moment later on the
// event loop, whether or not the row is still there.
class DismissButtonState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    // 0 while shown; moves to 1 (overshooting a little) with the hide spring.
    Q_PROPERTY(qreal hideProgress READ hideProgress NOTIFY hideProgressChanged)
    Q_PROPERTY(qreal capsuleOpacity READ capsuleOpacity NOTIFY hideProgressChanged)
    Q_PROPERTY(qreal capsuleScale READ capsuleScale NOTIFY hideProgressChanged)
    // The removal effect: 0 to 1, linear; the smoke shows only while it plays.
    Q_PROPERTY(qreal smokeProgress READ smokeProgress NOTIFY smokeProgressChanged)
    Q_PROPERTY(bool smokeVisible READ smokeVisible NOTIFY smokeProgressChanged)

public:
    static constexpr std::chrono::milliseconds actionDelay{300};
    static constexpr std::chrono::milliseconds smokeDuration{400};
    static constexpr double springResponse = 0.3;
    static constexpr double springDampingFraction = 0.7;

    explicit DismissButtonState(QObject* parent = nullptr);
    ~DismissButtonState() override;

    [[nodiscard]] bool isVisible() const { return m_isVisible; }
    [[nodiscard]] static QString title();
    [[nodiscard]] qreal hideProgress() const { return m_hideProgress; }
    [[nodiscard]] qreal capsuleOpacity() const;
    [[nodiscard]] qreal capsuleScale() const;
    [[nodiscard]] qreal smokeProgress() const { return m_smokeProgress; }
    [[nodiscard]] bool smokeVisible() const;

    // A damped spring's position at `seconds` after it was let go from 0 towards 1.
    [[nodiscard]] static double springPosition(double seconds, double response, double dampingFraction);

    // The press: hides the button and schedules `action` (a RowAction).
    Q_INVOKABLE void dismissTapped(const QVariant& action);
    // Shown again, as a new button starts: for a row that shows a new group.
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void isVisibleChanged();
    void hideProgressChanged();
    void smokeProgressChanged();

private:
    bool m_isVisible = true;
    qreal m_hideProgress = 0;
    qreal m_smokeProgress = 0;
    QAbstractAnimation* m_spring = nullptr;
    QVariantAnimation* m_smoke = nullptr;
};
