/*
 * Loads small QML scenes through ViewHarness and checks what the module's components do on screen.
 * Tests push components through properties, clicks, popup opening and a hand-advanced animation
 * clock. They then compare opacity, scene position, sizes and effect properties with numbers
 * worked out from each component's duration, delay, padding or speed.
 */
#include "animateddisplaymodifier.h"
#include "testsupport.h"
#include "viewharness.h"

#include <QQmlProperty>
#include <QtQml/qqmlextensionplugin.h>

// The plugin is linked statically, so the import of ZULKit.UI in each scene resolves without
// looking for a plugin on disk.
Q_IMPORT_QML_PLUGIN(ZULKit_UIPlugin)

using namespace std::chrono_literals;

namespace {

// Measuring through the scene includes any offset the modifier applies, not just the item's own y.
qreal sceneY(QQuickItem* item) {
    return item->mapToScene(QPointF(0, 0)).y();
}

} // namespace

class UIComponentsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entranceWaitsForItsDelayThenSlidesIn() {
        ViewHarness harness;
        QQuickItem* host = harness.loadText(R"(
import QtQuick
import ZULKit.UI
Item {
    id: host
    property bool shown: false
    Rectangle {
        objectName: "element"
        y: 30; width: 50; height: 20
        AnimatedDisplayModifier.animated: host.shown
        AnimatedDisplayModifier.duration: 0.75
        AnimatedDisplayModifier.delay: 2
    }
})");
        QVERIFY(host);
        harness.useManualAnimationClock();
        auto* element = harness.find("element");

        // Hidden: transparent and 10 points above its place.
        QCOMPARE(element->opacity(), 0.0);
        // The element's y of 30, less the 10-point hidden offset, gives 20.
        QCOMPARE(sceneY(element), 20.0);

        host->setProperty("shown", true);
        // 1990 ms is 10 ms short of the 2-second delay, so nothing may have moved yet.
        harness.advanceAnimations(1990ms);
        QCOMPARE(element->opacity(), 0.0);
        QCOMPARE(sceneY(element), 20.0);

        // Half way through the ease-in-out curve, half way there.
        harness.advanceAnimations(10ms + 375ms);
        QVERIFY2(qAbs(element->opacity() - 0.5) < 0.05, qPrintable(QString::number(element->opacity())));
        QVERIFY(qAbs(sceneY(element) - 25.0) < 0.5);

        // 375 + 400 ms passes the 750 ms duration, so the element is fully in place.
        harness.advanceAnimations(400ms);
        QCOMPARE(element->opacity(), 1.0);
        QCOMPARE(sceneY(element), 30.0);

        // And back the same way.
        host->setProperty("shown", false);
        // Allows for the 2-second delay and the 750 ms duration again, with 50 ms spare.
        harness.advanceAnimations(2000ms + 800ms);
        QCOMPARE(element->opacity(), 0.0);
        QCOMPARE(sceneY(element), 20.0);
    }

    // Although a delay is set, an element that starts out animated shows at once, without an
    // entrance.
    void elementBuiltShownAppearsAtOnce() {
        ViewHarness harness;
        QVERIFY(harness.loadText(R"(
import QtQuick
import ZULKit.UI
Rectangle {
    objectName: "element"
    AnimatedDisplayModifier.animated: true
    AnimatedDisplayModifier.delay: 2
})"));
        auto* element = harness.find("element");
        QCOMPARE(element->opacity(), 1.0);
        QCOMPARE(sceneY(element), 0.0);
    }

    void disabledPrimaryButtonLosesItsColour_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<qreal>("desaturation");
        QTest::newRow("enabled: full saturation") << true << 0.0;
        // Desaturation of 0.75 leaves a quarter of the colour's saturation.
        QTest::newRow("disabled: saturation 0.25") << false << 0.75;
    }
    void disabledPrimaryButtonLosesItsColour() {
        QFETCH(bool, enabled);
        QFETCH(qreal, desaturation);
        ViewHarness harness;
        QVERIFY(harness.loadText(R"(
import QtQuick
import ZULKit.UI
Item {
    required property bool buttonEnabled
    PrimaryButton {
        objectName: "button"
        width: 200
        text: "Continue"
        enabled: parent.buttonEnabled
        bgColor: "green"
        cornerRadius: 12
    }
})",
                                 {{"buttonEnabled", enabled}}));
        // The saturation effect inside the button is looked up by its object name.
        QObject* effect = harness.findObject(QStringLiteral("primaryButtonSaturation"));
        QVERIFY(effect);
        QCOMPARE(effect->property("desaturation").toReal(), desaturation);
        // The label fills the width offered, inside the padding of 10.
        auto* button = harness.find("button");
        // 200 points of width, less 10 points of padding on each side, gives 180.
        QCOMPARE(button->property("contentItem").value<QQuickItem*>()->width(), 200.0 - 20);
    }

    void primaryButtonRunsItsAction() {
        ViewHarness harness;
        QQuickItem* host = harness.loadText(R"(
import QtQuick
import ZULKit.UI
Item {
    property int presses: 0
    PrimaryButton { objectName: "button"; width: 200; text: "Continue"; onClicked: parent.presses += 1 }
})");
        QVERIFY(host);
        // Two clicks must run the handler twice, so presses counts 2.
        harness.click(harness.find("button"));
        harness.click(harness.find("button"));
        QCOMPARE(host->property("presses").toInt(), 2);
    }

    void dismissButtonClosesItsPopupUnlessGivenAnAction_data() {
        QTest::addColumn<QString>("actionBinding");
        QTest::addColumn<bool>("staysOpen");
        QTest::addColumn<int>("actionRuns");
        // An empty binding leaves DismissButton with its own behaviour of closing the popup. With
        // actionCallback set, the popup stays open and the callback runs once instead.
        QTest::newRow("without an action") << QString() << false << 0;
        QTest::newRow("with an action")
            << QStringLiteral("actionCallback: function() { host.actionRuns += 1 }") << true << 1;
    }
    void dismissButtonClosesItsPopupUnlessGivenAnAction() {
        QFETCH(QString, actionBinding);
        QFETCH(bool, staysOpen);
        QFETCH(int, actionRuns);
        ViewHarness harness;
        QQuickItem* host = harness.loadText(QStringLiteral(R"(
import QtQuick
import QtQuick.Templates as T
import ZULKit.UI as UI
Item {
    id: host
    property int actionRuns: 0
    T.Popup {
        objectName: "popup"
        width: 200; height: 120
        UI.DismissButton { objectName: "dismiss"; %1 }
    }
})")
                                                .arg(actionBinding)
                                                .toUtf8());
        QVERIFY(host);
        QObject* popup = harness.findObject(QStringLiteral("popup"));
        QMetaObject::invokeMethod(popup, "open");
        // Popup's opened turns true only after its enter transition ends, so the click lands on a
        // settled popup.
        QTRY_VERIFY_WITH_TIMEOUT(popup->property("opened").toBool(), 10000);
        harness.settle();

        harness.click(harness.find("dismiss"));
        // Retried because closing can go through an exit transition.
        QTRY_COMPARE_WITH_TIMEOUT(popup->property("visible").toBool(), staysOpen, 10000);
        QCOMPARE(host->property("actionRuns").toInt(), actionRuns);
    }

    void runningBorderTurnsOnlyWhenAnimated() {
        ViewHarness harness;
        QQuickItem* host = harness.loadText(R"(
import QtQuick
import ZULKit.UI
Rectangle {
    id: card
    property bool bordered: false
    width: 300; height: 200
    RunningBorder { objectName: "border"; anchors.fill: parent; animated: card.bordered }
})");
        QVERIFY(host);
        harness.useManualAnimationClock();
        auto* border = harness.find("border");
        // The turning animation inside RunningBorder is looked up by its object name.
        QObject* turn = harness.findObject(QStringLiteral("runningBorderTurn"));

        // Not animated: nothing drawn, nothing moving.
        QVERIFY(!border->isVisible());
        QVERIFY(!turn->property("running").toBool());
        QCOMPARE(border->property("gradientAngle").toReal(), 0.0);

        // Animated: one full turn every four seconds, from 0 (within a frame).
        host->setProperty("bordered", true);
        QVERIFY(border->isVisible());
        harness.advanceAnimations(1000ms);
        // 1000 ms out of a 4000 ms turn is 90 degrees, and the margin of 2 allows for one frame.
        QVERIFY(qAbs(border->property("gradientAngle").toReal() - 90) < 2);
        // Another full 4000 ms turn comes back to 90 degrees, which shows the angle wraps and
        // keeps turning.
        harness.advanceAnimations(4000ms);
        QVERIFY(qAbs(border->property("gradientAngle").toReal() - 90) < 2);
    }

    // Every other component of the module loads cleanly and is laid out as told.
    void remainingComponentsLoad() {
        ViewHarness harness;
        QQuickItem* host = harness.loadText(R"(
import QtQuick
import QtQuick.Layouts
import ZULKit.UI
ColumnLayout {
    property int presses: 0
    CircleButton {
        objectName: "circle"
        title: "Settings"
        symbol: "gear"
        backgroundColor: "black"
        foregroundColor: "white"
        onClicked: parent.presses += 1
    }
    SymbolImage { symbol: "checkmark"; size: 24; color: "green" }
    MaxWidthFrame {
        objectName: "frame"
        alignment: Qt.AlignLeft
        Text { objectName: "framed"; text: "left" }
    }
    MaxHeightFrame { Text { text: "tall" } }
    MaxSizeFrame { Text { text: "all" } }
})",
                                            {}, {400, 600});
        QVERIFY(host);
        auto* circle = harness.find("circle");
        // A 32-point label inside the default padding.
        QCOMPARE(circle->width(), 32.0 + 2 * 16);
        harness.click(circle);
        QCOMPARE(host->property("presses").toInt(), 1);

        auto* frame = harness.find("frame");
        // The frame fills the 400-point view width passed to loadText, and left alignment puts its
        // text at x 0.
        QCOMPARE(frame->width(), 400.0);
        QCOMPARE(harness.find("framed")->x(), 0.0);
    }
};

VELK_GUI_TEST_MAIN(UIComponentsTest)
#include "tst_uicomponents.moc"
