#include "appfixture.h"
#include "appmodel.h"
#include "contentviewstate.h"
#include "messagesviewmodel.h"
#include "viewharness.h"
#include "workspace.h"

#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(ZULKit_UIPlugin)
Q_IMPORT_QML_PLUGIN(VELK_HivePlugin)
Q_IMPORT_QML_PLUGIN(VELK_ReplyAssistant_ChatPlugin)
Q_IMPORT_QML_PLUGIN(VELK_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(VELK_HomePlugin)

using Contacts::AuthorizationStatus;

namespace {

const QUrl contentView(QStringLiteral("qrc:/VELK/Home/ContentView.qml"));

bool shown(QQuickItem* item) {
    return item && item->isVisible();
}

// The item of that name under `item`, or null: screens that are not built do not exist.
QQuickItem* built(QQuickItem* item, const QString& name) {
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = built(child, name))
            return found;
    return nullptr;
}

} // namespace

class ContentViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsThePermissionScreenUntilBothAreGranted_data() {
        QTest::addColumn<FullDiskAccessStatus>("fullDiskAccess");
        QTest::addColumn<AuthorizationStatus>("contacts");
        QTest::addColumn<bool>("mainContent");
        QTest::addColumn<bool>("contactsCard");
        QTest::addColumn<bool>("fullDiskAccessCard");
        QTest::newRow("both granted")
            << FullDiskAccessStatus::authorized << AuthorizationStatus::authorized << true << false << false;
        QTest::newRow("contacts denied")
            << FullDiskAccessStatus::authorized << AuthorizationStatus::denied << false << true << false;
        QTest::newRow("no disk access")
            << FullDiskAccessStatus::denied << AuthorizationStatus::authorized << false << false << true;
        QTest::newRow("limited is not enough")
            << FullDiskAccessStatus::limited << AuthorizationStatus::authorized << false << false << true;
        QTest::newRow("neither") << FullDiskAccessStatus::notDetermined << AuthorizationStatus::notDetermined
                                 << false << true << true;
    }
    void showsThePermissionScreenUntilBothAreGranted() {
        QFETCH(FullDiskAccessStatus, fullDiskAccess);
        QFETCH(AuthorizationStatus, contacts);
        QFETCH(bool, mainContent);
        QFETCH(bool, contactsCard);
        QFETCH(bool, fullDiskAccessCard);
        AppFixture f;
        ConsoleCapture console;
        auto model = AppFixture::settledModel(console, fullDiskAccess, contacts);
        ViewHarness harness;
        QVERIFY(
            harness.load(contentView, {{"model", QVariant::fromValue<QObject*>(model.get())}}, {600, 800}));

        QCOMPARE(built(harness.root(), "mainContent") != nullptr, mainContent);
        QCOMPARE(built(harness.root(), "permissionsView") != nullptr, !mainContent);
        if (mainContent)
            return;
        QQuickItem* contactsItem = harness.find("contactsCard");
        QQuickItem* diskItem = harness.find("fullDiskAccessCard");
        QCOMPARE(shown(contactsItem), contactsCard);
        QCOMPARE(shown(diskItem), fullDiskAccessCard);
        if (contactsCard && fullDiskAccessCard)
            QVERIFY(contactsItem->y() + contactsItem->height() <= diskItem->y());

        // A grant stored while the screen is up switches to the main content at once.
        model->setFullDiskAccess(FullDiskAccessStatus::authorized);
        model->setContactsAccess(AuthorizationStatus::authorized);
        QVERIFY(built(harness.root(), "mainContent"));
        QVERIFY(!built(harness.root(), "permissionsView"));
    }

    void pickerStartsOnMessagesAndReportsChanges() {
        AppFixture f;
        ConsoleCapture console;
        auto model = AppFixture::settledModel(console, FullDiskAccessStatus::authorized,
                                              AuthorizationStatus::authorized);
        ViewHarness harness;
        QVERIFY(
            harness.load(contentView, {{"model", QVariant::fromValue<QObject*>(model.get())}}, {600, 800}));
        harness.settle();
        QVERIFY(harness.find("messagesView")->isVisible());
        QVERIFY(!built(harness.root(), "hiveView"));
        QVERIFY(qobject_cast<MessagesViewModel*>(
            qvariant_cast<QObject*>(harness.find("messagesView")->property("model"))));

        console.clear();
        harness.click(harness.find("hiveSegment"));
        QVERIFY(harness.find("hiveView")->isVisible());
        QVERIFY(!built(harness.root(), "messagesView"));
        // The grid has a view model of its own, not the one the AppModel keeps.
        auto* gridModel = qvariant_cast<QObject*>(harness.find("hiveView")->property("viewModel"));
        QVERIFY(qobject_cast<HiveViewModel*>(gridModel));
        QVERIFY(gridModel != model->hiveViewModel());
        harness.click(harness.find("hiveSegment"));
        harness.click(harness.find("messagesSegment"));
        QCOMPARE(console.lines().filter("Selected view changed to: "),
                 (QStringList{"Selected view changed to: Hive", "Selected view changed to: Messages"}));
    }

    void appearingAsksForContactsAndFetches() {
        AppFixture f;
        ConsoleCapture console;
        auto model = AppFixture::settledModel(console, FullDiskAccessStatus::authorized,
                                              AuthorizationStatus::authorized);
        const int callsBefore = f.reader->calls;
        ViewHarness harness;
        QVERIFY(
            harness.load(contentView, {{"model", QVariant::fromValue<QObject*>(model.get())}}, {600, 800}));
        // requestContactsAccess prints the outcome.
        QTRY_VERIFY_WITH_TIMEOUT(console.lines().contains("true"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(f.reader->calls > callsBefore, 10000);
    }

    void focusChangesTrackAndFetch() {
        AppFixture f;
        ConsoleCapture console;
        auto model = AppFixture::settledModel(console, FullDiskAccessStatus::authorized,
                                              AuthorizationStatus::authorized);
        // The state alone, without the tabs, whose own fetches would mix with these.
        ContentViewState state;
        state.setModel(model.get());
        QWindow main;
        main.resize(100, 100);
        main.show();
        main.requestActivate();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), &main, 10000);
        state.setWindowVisibility(QWindow::Windowed);
        // The appearance fetches once.
        QTRY_COMPARE_WITH_TIMEOUT(f.reader->calls, 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(console.lines().contains("true"), 10000);

        console.clear();
        QWindow other;
        other.resize(100, 100);
        other.show();
        other.requestActivate();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), &other, 10000);
        main.requestActivate();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), &main, 10000);

        // Any window of the application counts: the other one too.
        QCOMPARE(console.lines().filter("· mixpanel"),
                 (QStringList{
                     "· mixpanel time Window Focused",
                     "· mixpanel track Window Unfocused (no properties)",
                     "· mixpanel track Window Focused (no properties)",
                     "· mixpanel time Window Focused",
                     "· mixpanel track Window Unfocused (no properties)",
                     "· mixpanel track Window Focused (no properties)",
                 }));
        // Each of the four handlers fetches.
        QTRY_COMPARE_WITH_TIMEOUT(f.reader->calls, 5, 10000);
    }

    void thePermissionScreenIgnoresFocus() {
        AppFixture f;
        ConsoleCapture console;
        auto model =
            AppFixture::settledModel(console, FullDiskAccessStatus::authorized, AuthorizationStatus::denied);
        ViewHarness harness;
        QVERIFY(
            harness.load(contentView, {{"model", QVariant::fromValue<QObject*>(model.get())}}, {600, 800}));
        harness.window()->requestActivate();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), harness.window(), 10000);
        QWindow other;
        other.show();
        other.requestActivate();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), &other, 10000);
        harness.window()->requestActivate();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), harness.window(), 10000);
        QVERIFY(console.lines().filter("· mixpanel").isEmpty());
        QCOMPARE(f.reader->calls, 0);
    }

    void changingTheDaysFetchesOnceMore_data() {
        QTest::addColumn<FullDiskAccessStatus>("fullDiskAccess");
        QTest::addColumn<int>("extraFetches");
        QTest::newRow("authorized: the view fetches too") << FullDiskAccessStatus::authorized << 2;
        QTest::newRow("not authorized: only the view model") << FullDiskAccessStatus::denied << 1;
    }
    void changingTheDaysFetchesOnceMore() {
        QFETCH(FullDiskAccessStatus, fullDiskAccess);
        QFETCH(int, extraFetches);
        AppFixture f;
        ConsoleCapture console;
        auto model = AppFixture::settledModel(console, FullDiskAccessStatus::authorized,
                                              AuthorizationStatus::authorized);
        ContentViewState state;
        state.setModel(model.get());
        model->setFullDiskAccess(fullDiskAccess);
        const int callsBefore = f.reader->calls;

        state.messagesViewModel()->setDaysToFetch(5);
        QTRY_COMPARE_WITH_TIMEOUT(f.reader->calls, callsBefore + extraFetches, 10000);
        // The same value again is no change for the view.
        state.messagesViewModel()->setDaysToFetch(5);
        QTRY_COMPARE_WITH_TIMEOUT(f.reader->calls, callsBefore + extraFetches + 1, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(f.reader->calls, callsBefore + extraFetches + 1);
    }
};

VELK_GUI_TEST_MAIN(ContentViewTest)
#include "tst_contentview.moc"
