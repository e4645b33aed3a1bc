/*
 * Checks DismissButton from the VELK.ReplyAssistant.Chat QML module inside a small host item. The
 * tests cover its look, a press that hides it at once and runs the action later, the action
 * running after the row is deleted, and the timing of the capsule fade and smoke. The spring curve
 * from DismissButtonState is checked as well. A Recorder gives the button an action that stores
 * the time since the action was made in a shared value the test reads.
 */
#include "dismissbuttonstate.h"
#include "replyassistantfixtures.h"
#include "viewharness.h"
#include "viewlookup.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

// The statically linked QML plugins are imported so the host's QtQuick-based import of the chat
// module resolves.
Q_IMPORT_QML_PLUGIN(ZULKit_UIPlugin)
Q_IMPORT_QML_PLUGIN(VELK_ReplyAssistant_ChatPlugin)

using namespace std::chrono_literals;
using namespace ReplyAssistantFixtures;
using namespace ViewLookup;

namespace {

// The host passes its required action property to didTapDismissButton and leaves group null.
const QByteArray host = R"(
import QtQuick
import VELK.ReplyAssistant.Chat
Item {
    required property var action
    DismissButton {
        objectName: "ghost"
        group: null
        didTapDismissButton: parent.action
    }
})";

// An action that records when it ran.
struct Recorder {
    // Holds -1 until the action runs. It is shared so the action can write to it after the harness
    // and row are gone.
    std::shared_ptr<qint64> ranAfter = std::make_shared<qint64>(-1);
    QElapsedTimer clock;
    QVariant action() {
        // The clock starts when the action is made. The lambda copies the running clock, so it
        // measures from this moment.
        clock.start();
        return QVariant::fromValue(
            RowAction{[ran = ranAfter, started = clock] { *ran = started.elapsed(); }});
    }
};

} // namespace

class DismissButtonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTheGhostCapsule() {
        Recorder recorder;
        ViewHarness harness;
        QVERIFY(harness.loadText(host, {{"action", recorder.action()}}));
        QQuickItem* button = harness.find("dismissButton");
        QCOMPARE(button->property("text").toString(), QStringLiteral("GHOST"));
        QCOMPARE(button->property("padding").toReal(), 6.0);
        QVERIFY(button->isVisible());
        QVERIFY(!harness.find("smoke")->isVisible());
    }

    void aPressHidesTheButtonAtOnceAndRunsTheActionAfterThreeTenths() {
        Recorder recorder;
        ViewHarness harness;
        QVERIFY(harness.loadText(host, {{"action", recorder.action()}}));
        auto* state = harness.find<DismissButtonState>("dismissButtonState");
        // Taken before the click: a click slowed by a loaded machine must not eat into the delay.
        const qint64 beforePress = recorder.clock.elapsed();
        harness.click(harness.find("dismissButton"));
        // Hidden and disabled straight after the click, before any delay passes.
        QVERIFY(!state->isVisible());
        QVERIFY(!harness.find("dismissButton")->isEnabled());
        // Not from inside the press.
        QCOMPARE(*recorder.ranAfter, -1);
        QTRY_VERIFY_WITH_TIMEOUT(*recorder.ranAfter >= 0, 10000);
        // At least 300 ms pass between the press and the action.
        QVERIFY2(*recorder.ranAfter - beforePress >= 300, qPrintable(QString::number(*recorder.ranAfter)));

        // Pressing is over for this button.
        harness.click(harness.find("dismissButton"));
        // A second press after the first neither shows the button again nor restarts anything.
        QVERIFY(!state->isVisible());
    }

    void theActionRunsEvenWhenTheRowIsGone() {
        Recorder recorder;
        ViewHarness harness;
        QVERIFY(harness.loadText(host, {{"action", recorder.action()}}));
        harness.click(harness.find("dismissButton"));
        // Deleting the root destroys the row right after the press; the delayed action must still
        // run.
        delete harness.root();
        QTRY_VERIFY_WITH_TIMEOUT(*recorder.ranAfter >= 0, 10000);
    }

    void theSpringHidesTheCapsuleWhileTheSmokePlaysForFourTenths() {
        Recorder recorder;
        ViewHarness harness;
        // A manual animation clock lets the test step time in exact amounts.
        harness.useManualAnimationClock();
        QVERIFY(harness.loadText(host, {{"action", recorder.action()}}));
        auto* state = harness.find<DismissButtonState>("dismissButtonState");
        QQuickItem* smoke = harness.find("smoke");
        harness.click(harness.find("dismissButton"));
        QVERIFY(smoke->isVisible());

        // At 100 ms the capsule is fading and the smoke is about a quarter done. At 350 ms the
        // capsule is gone while the smoke plays. At 450 ms the smoke has finished and is hidden.
        harness.advanceAnimations(100ms);
        QVERIFY(state->capsuleOpacity() > 0 && state->capsuleOpacity() < 1);
        QVERIFY(state->smokeProgress() > 0.15 && state->smokeProgress() < 0.35);
        QVERIFY(smoke->isVisible());
        harness.advanceAnimations(250ms);
        QVERIFY(smoke->isVisible());
        QCOMPARE(state->capsuleOpacity(), 0.0);
        harness.advanceAnimations(100ms);
        QCOMPARE(state->smokeProgress(), 1.0);
        QVERIFY(!smoke->isVisible());
    }

    void theSpringIsResponsiveAndSlightlyBouncy() {
        const auto at = [](double t) { return DismissButtonState::springPosition(t, 0.3, 0.7); };
        QCOMPARE(at(0), 0.0);
        // Overshoot of a 0.7 damping fraction: e^(-0.7 pi / sqrt(1 - 0.49)), at half the damped period.
        const double peakTime = M_PI / (2 * M_PI / 0.3 * std::sqrt(1 - 0.49));
        QVERIFY(qAbs(at(peakTime) - (1 + std::exp(-0.7 * M_PI / std::sqrt(0.51)))) < 1e-9);
        // By one second the spring has settled within 0.001 of 1, and early on it is still rising.
        QVERIFY(qAbs(at(1.0) - 1) < 1e-3);
        QVERIFY(at(0.05) > 0 && at(0.05) < at(0.1));
    }
};

VELK_GUI_TEST_MAIN(DismissButtonTest)
#include "tst_dismissbutton.moc"
