/*
 * Tests the full disk access screen by loading its QML view into a ViewHarness with a
 * FullDiskAccessModel passed as the "model" property. The tests check the visible texts, the
 * staggered entrance animations on a manual clock, that the grant button opens the privacy
 * settings pane through the Workspace dependency, and that the information button opens and closes
 * a details popover. Each test holds a Dependencies::Override of the authorizer that always
 * reports denied and polls only hourly. Because it is declared first, the override outlives the
 * model and the harness, which are destroyed before it.
 */
#include "animateddisplaymodifier.h"
#include "fulldiskaccessmodel.h"
#include "fulldiskaccessviewstate.h"
#include "testsupport.h"
#include "viewharness.h"
#include "workspace.h"

#include <QtQml/qqmlextensionplugin.h>

// These modules are imported as static plugins, so the QML types used by the view can be resolved
// when it loads from the resource URL.
Q_IMPORT_QML_PLUGIN(ZULKit_UIPlugin)
Q_IMPORT_QML_PLUGIN(ZULKit_AssetsPlugin)
Q_IMPORT_QML_PLUGIN(ZULKit_FullDiskAccessPlugin)

using namespace std::chrono_literals;

namespace {

// The view under test is loaded from the compiled-in Qt resources, so no files on disk are needed.
const QUrl viewURL(QStringLiteral("qrc:/ZULKit/FullDiskAccess/FullDiskAccessView.qml"));

// An authorizer that never grants and answers slowly, so watching stays quiet.
FullDiskAccessAuthorizer quietAuthorizer() {
    return FullDiskAccessAuthorizer::makeLive([] { return FullDiskAccessStatus::denied; }, 1h);
}

// With create set to false, this returns the attached object only if the item's QML already uses
// AnimatedDisplayModifier; otherwise it returns null, and qobject_cast also gives null for an
// object of any other type.
AnimatedDisplayModifier* entranceOf(QQuickItem* item) {
    return qobject_cast<AnimatedDisplayModifier*>(
        qmlAttachedPropertiesObject<AnimatedDisplayModifier>(item, false));
}

} // namespace

class FullDiskAccessViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Checks the fixed strings, the fixed button width and that the banner has an image source,
    // right after a synchronous load.
    void showsTheTextsOfTheScreen() {
        Dependencies::Override<FullDiskAccessAuthorizerKey> authorizer(quietAuthorizer());
        FullDiskAccessModel model([](FullDiskAccessStatus) {});
        ViewHarness harness;
        QVERIFY(harness.load(viewURL, {{"model", QVariant::fromValue(&model)}}));

        QCOMPARE(harness.find("title")->property("text").toString(),
                 QStringLiteral("ZUL needs to learn about you"));
        QCOMPARE(harness.find("subtitle")->property("text").toString(),
                 QStringLiteral("To help you become more whole"));
        QCOMPARE(harness.find("grantButton")->property("text").toString(),
                 QStringLiteral("Grant full disk access"));
        QCOMPARE(harness.find("infoButton")->property("text").toString(), QStringLiteral("Information"));
        QCOMPARE(harness.find("grantButton")->width(), 180.0);
        QVERIFY(!harness.find("bannerImage")->property("source").toUrl().isEmpty());
    }

    // Both texts are static, so no view or model is needed; the ampersand is escaped and the
    // breaks are HTML tags because the steps are shown as rich text.
    void detailsListTheStepsWithBoldNumbers() {
        QCOMPARE(
            FullDiskAccessViewState::detailsSteps(),
            QStringLiteral("<b>1</b>. Open System Preferences.<br><b>2</b>. Go to Security &amp; Privacy.<br>"
                           "<b>3</b>. Select the Privacy tab.<br><b>4</b>. Click the lock icon to make "
                           "changes.<br><b>5</b>. Add Dravell to the Full Disk Access list."));
        QCOMPARE(FullDiskAccessViewState::detailsHeadline(), QStringLiteral("To grant full disk access:"));
    }

    // Timeline with duration 0.75 s and delays 1.0 s and 2.0 s: at 800 ms the title has finished
    // while the subtitle has not started (opacity 0, offset -10); at 1800 ms the subtitle has run
    // from 1.0 to 1.75 s, but the button starts only at 2.0 s; at 2800 ms the button has run from
    // 2.0 to 2.75 s.
    void titlesAndButtonComeInOneAfterTheOther() {
        Dependencies::Override<FullDiskAccessAuthorizerKey> authorizer(quietAuthorizer());
        FullDiskAccessModel model([](FullDiskAccessStatus) {});
        ViewHarness harness;
        // The manual clock must be installed before load, so the entrance animations start on it
        // and move only when advanceAnimations is called.
        harness.useManualAnimationClock();
        QVERIFY(harness.load(viewURL, {{"model", QVariant::fromValue(&model)}}));
        QQuickItem* title = harness.find("title");
        QQuickItem* subtitle = harness.find("subtitle");
        QQuickItem* button = harness.find("grantButton");

        for (QQuickItem* item : {title, subtitle, button}) {
            QVERIFY(entranceOf(item)->animated());
            QCOMPARE(entranceOf(item)->duration(), 0.75);
        }
        QCOMPARE(entranceOf(subtitle)->delay(), 1.0);
        QCOMPARE(entranceOf(button)->delay(), 2.0);

        harness.advanceAnimations(800ms);
        QCOMPARE(title->opacity(), 1.0);
        QCOMPARE(entranceOf(title)->offset(), 0.0);
        QCOMPARE(subtitle->opacity(), 0.0);
        QCOMPARE(entranceOf(subtitle)->offset(), -10.0);

        harness.advanceAnimations(1000ms);
        QCOMPARE(subtitle->opacity(), 1.0);
        QCOMPARE(button->opacity(), 0.0);

        harness.advanceAnimations(1000ms);
        QCOMPARE(button->opacity(), 1.0);
        QCOMPARE(entranceOf(button)->offset(), 0.0);
    }

    // Two clicks must give two opens, so the button does not drop repeated presses; the opens are
    // awaited by polling for up to 10 s, not checked at once.
    void eachPressOfTheGrantButtonOpensThePane() {
        auto workspace = std::make_shared<RecordingWorkspace>();
        Dependencies::Override<WorkspaceKey> useWorkspace(workspace);
        Dependencies::Override<FullDiskAccessAuthorizerKey> authorizer(quietAuthorizer());
        FullDiskAccessModel model([](FullDiskAccessStatus) {});
        ViewHarness harness;
        QVERIFY(harness.load(viewURL, {{"model", QVariant::fromValue(&model)}}));

        harness.click(harness.find("grantButton"));
        harness.click(harness.find("grantButton"));
        // The expected URL comes from the authorizer's own constant, so the test follows any
        // change to that address.
        const QUrl pane(QString::fromLatin1(FullDiskAccessAuthorizer::privacySettingsAddress));
        QTRY_COMPARE_WITH_TIMEOUT(workspace->openedURLs(), QList<QUrl>({pane, pane}), 10000);
    }

    // The popover waits on "opened", which becomes true only when opening is complete, and on
    // "visible" turning false, which happens only once closing is complete. The button must follow
    // the popover's real state, including a close the button did not cause.
    void informationButtonTogglesThePopover() {
        Dependencies::Override<FullDiskAccessAuthorizerKey> authorizer(quietAuthorizer());
        FullDiskAccessModel model([](FullDiskAccessStatus) {});
        ViewHarness harness;
        QVERIFY(harness.load(viewURL, {{"model", QVariant::fromValue(&model)}}));
        QObject* popover = harness.findObject(QStringLiteral("detailsPopover"));
        QQuickItem* infoButton = harness.find("infoButton");
        QVERIFY(!popover->property("visible").toBool());

        harness.click(infoButton);
        QTRY_VERIFY_WITH_TIMEOUT(popover->property("opened").toBool(), 10000);
        // The popover shows exactly the same rich text that FullDiskAccessViewState provides.
        QCOMPARE(harness.find("detailsSteps")->property("text").toString(),
                 FullDiskAccessViewState::detailsSteps());

        harness.click(infoButton);
        QTRY_VERIFY_WITH_TIMEOUT(!popover->property("visible").toBool(), 10000);

        // Closed on its own (Escape), the next press opens it again.
        harness.click(infoButton);
        QTRY_VERIFY_WITH_TIMEOUT(popover->property("opened").toBool(), 10000);
        // Escape goes to the window through the harness and closes the popover without the
        // button's involvement.
        harness.pressKey(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!popover->property("visible").toBool(), 10000);
        harness.click(infoButton);
        QTRY_VERIFY_WITH_TIMEOUT(popover->property("opened").toBool(), 10000);
    }
};

VELK_GUI_TEST_MAIN(FullDiskAccessViewTest)
#include "tst_fulldiskaccessview.moc"
