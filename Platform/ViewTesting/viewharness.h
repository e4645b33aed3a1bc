#pragma once

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <memory>

// Loads a QML component for a test, the way every view test does it: the offscreen
// platform, the software renderer (there is no GL context there), QML modules
// served from the resource system, and any warning, QML or otherwise, failing the
// running test function. Build one per test function: the warning guard belongs
// to the function that is running when the harness is made.
//
//     ViewHarness harness;
//     QQuickItem* view = harness.load(QUrl("qrc:/ZULKit/FullDiskAccess/FullDiskAccessView.qml"),
//                                     {{"model", QVariant::fromValue(&model)}});
//     harness.click(harness.find("grantButton"));
class ViewHarness {
public:
    ViewHarness();
    ~ViewHarness();
    ViewHarness(const ViewHarness&) = delete;
    ViewHarness& operator=(const ViewHarness&) = delete;

    // Creates the component with its required properties set, puts it in a shown
    // window of `size` (the item fills it) and returns it; null after a failed check.
    QQuickItem* load(const QUrl& url, const QVariantMap& properties = {}, QSize size = {480, 640});
    // Creates a component from QML text (tests of small components that need a host).
    QQuickItem* loadText(const QByteArray& qml, const QVariantMap& properties = {}, QSize size = {480, 640});

    // The object with that objectName anywhere under the loaded item, popups and
    // their contents included; fails the test when there is none.
    template <typename T = QQuickItem> T* find(const QString& objectName) const {
        return qobject_cast<T*>(findObject(objectName));
    }
    [[nodiscard]] QObject* findObject(const QString& objectName) const;

    // Input as a user gives it, at the item's centre, which must lie inside the
    // window (the test fails otherwise: no user can click outside it).
    void click(QQuickItem* item);
    // The same at `point`, in the item's coordinates.
    void click(QQuickItem* item, QPointF point);
    void hover(QQuickItem* item);
    void pressKey(Qt::Key key);
    [[nodiscard]] bool insideWindow(QPoint point) const;

    // Takes over the clock that drives every animation, Qt Quick's and the C++
    // ones alike: from now on time moves only when advanceAnimations() moves it.
    // Move it only while the animations under test run: time moved while no Qt
    // Quick animation runs is handed to the next one that starts.
    void useManualAnimationClock();
    void advanceAnimations(std::chrono::milliseconds by);

    // Lets the window draw a frame, so every pending layout has run.
    void settle();

    [[nodiscard]] QQmlEngine& engine() { return *m_engine; }
    [[nodiscard]] QQuickWindow* window() const { return m_window.get(); }
    [[nodiscard]] QQuickItem* root() const { return m_root; }

private:
    QQuickItem* create(class QQmlComponent& component, const QVariantMap& properties, QSize size);
    [[nodiscard]] QString outsideMessage(QQuickItem* item, QPoint point) const;

    std::unique_ptr<class ManualAnimationDriver> m_clock;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QPointer<QQuickItem> m_root;
};
