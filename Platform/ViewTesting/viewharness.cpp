#include "viewharness.h"

#include <QAnimationDriver>
#include <QQmlComponent>
#include <QRegularExpression>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

// Animation time that stands still until a test moves it.
class ManualAnimationDriver : public QAnimationDriver {
public:
    [[nodiscard]] qint64 elapsed() const override { return m_elapsed; }
    void advanceBy(qint64 milliseconds) {
        m_elapsed += milliseconds;
        advance();
    }

protected:
    // The clock reads the driver's time as time since the driver started.
    void start() override {
        m_elapsed = 0;
        QAnimationDriver::start();
    }

private:
    qint64 m_elapsed = 0;
};

namespace {

// Items made by the engine on its own (layer effects) have a parent item but no
// QObject parent: walk the visual tree too.
QObject* findInItemTree(QQuickItem* item, const QString& objectName) {
    if (item->objectName() == objectName)
        return item;
    if (QObject* found = item->findChild<QObject*>(objectName))
        return found;
    for (QQuickItem* child : item->childItems()) {
        if (QObject* found = findInItemTree(child, objectName))
            return found;
    }
    return nullptr;
}

QPoint centreOf(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

ViewHarness::ViewHarness() {
    // Warnings printed by the engine, the scene graph or any C++ code during the
    // test now fail it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".?")));
    // Chosen once per process: the scene graph refuses a second choice.
    static const bool softwareRenderer = [] {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(softwareRenderer);
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral(":/"));
}

ViewHarness::~ViewHarness() {
    delete m_root;
    m_window.reset();
    m_engine.reset();
    if (m_clock)
        m_clock->uninstall();
}

void ViewHarness::useManualAnimationClock() {
    if (m_clock)
        return;
    m_clock = std::make_unique<ManualAnimationDriver>();
    m_clock->install();
}

void ViewHarness::advanceAnimations(std::chrono::milliseconds by) {
    QVERIFY2(m_clock, "useManualAnimationClock() first");
    // In small steps, as frames would come, so every animation sees each phase.
    // Animations register with the clock through queued calls: let those run
    // before time moves.
    for (qint64 left = by.count(); left > 0; left -= 16) {
        QCoreApplication::processEvents();
        m_clock->advanceBy(qMin<qint64>(16, left));
    }
    QCoreApplication::processEvents();
}

QQuickItem* ViewHarness::load(const QUrl& url, const QVariantMap& properties, QSize size) {
    QQmlComponent component(m_engine.get(), url, QQmlComponent::PreferSynchronous);
    return create(component, properties, size);
}

QQuickItem* ViewHarness::loadText(const QByteArray& qml, const QVariantMap& properties, QSize size) {
    QQmlComponent component(m_engine.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/Host.qml")));
    return create(component, properties, size);
}

QQuickItem* ViewHarness::create(QQmlComponent& component, const QVariantMap& properties, QSize size) {
    if (!component.isReady()) {
        QTest::qFail(qPrintable(component.errorString()), __FILE__, __LINE__);
        return nullptr;
    }
    QObject* object = component.createWithInitialProperties(properties);
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        delete object;
        QTest::qFail(qPrintable(QStringLiteral("not an item: ") + component.errorString()), __FILE__,
                     __LINE__);
        return nullptr;
    }
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(size);
    item->setParentItem(m_window->contentItem());
    item->setSize(size);
    m_root = item;
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get())) {
        QTest::qFail("the window was not exposed", __FILE__, __LINE__);
        return nullptr;
    }
    settle();
    return item;
}

QObject* ViewHarness::findObject(const QString& objectName) const {
    // Popups show their contents in the window's overlay, outside the item's tree.
    QQuickItem* top = m_window ? m_window->contentItem() : m_root.data();
    if (QObject* found = top ? findInItemTree(top, objectName) : nullptr)
        return found;
    QTest::qFail(qPrintable(QStringLiteral("no object named ") + objectName), __FILE__, __LINE__);
    return nullptr;
}

void ViewHarness::click(QQuickItem* item) {
    QVERIFY(item);
    click(item, QPointF(item->width() / 2, item->height() / 2));
}

void ViewHarness::click(QQuickItem* item, QPointF point) {
    QVERIFY(item);
    const QPoint inWindow = item->mapToScene(point).toPoint();
    QVERIFY2(insideWindow(inWindow), qPrintable(outsideMessage(item, inWindow)));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, inWindow);
}

void ViewHarness::hover(QQuickItem* item) {
    QVERIFY(item);
    const QPoint point = centreOf(item);
    QVERIFY2(insideWindow(point), qPrintable(outsideMessage(item, point)));
    QTest::mouseMove(m_window.get(), point);
}

bool ViewHarness::insideWindow(QPoint point) const {
    return m_window && QRect(QPoint(), m_window->size()).contains(point);
}

QString ViewHarness::outsideMessage(QQuickItem* item, QPoint point) const {
    return QStringLiteral("%1 is at (%2, %3), outside the %4x%5 window: no user can click there")
        .arg(item->objectName().isEmpty() ? QString::fromUtf8(item->metaObject()->className())
                                          : item->objectName())
        .arg(point.x())
        .arg(point.y())
        .arg(m_window ? m_window->width() : 0)
        .arg(m_window ? m_window->height() : 0);
}

void ViewHarness::pressKey(Qt::Key key) {
    QTest::keyClick(m_window.get(), key);
}

void ViewHarness::settle() {
    if (!m_window)
        return;
    // Items are polished (laid out) right before a frame is drawn: one drawn frame
    // after the request means every pending layout has run.
    QSignalSpy frames(m_window.get(), &QQuickWindow::frameSwapped);
    m_window->update();
    QVERIFY(frames.wait(10000));
}
