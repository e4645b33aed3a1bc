#include "appfixture.h"
#include "applicationcommands.h"
#include "appmodel.h"
#include "chatviewstate.h"
#include "contentviewstate.h"
#include "date.h"
#include "messagesviewmodel.h"
#include "viewharness.h"
#include "workspace.h"

#include <QAction>
#include <QScopeGuard>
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

// Where a popup is drawn in the window: its background covers it.
QRectF drawnAt(QObject* popup) {
    auto* background = qvariant_cast<QQuickItem*>(popup->property("background"));
    return background ? background->mapRectToScene(QRectF(0, 0, background->width(), background->height()))
                      : QRectF();
}

// Every item of that name under `item`, in tree order; every item for no name.
void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
    if (name.isEmpty() || item->objectName() == name)
        found.append(item);
    for (QQuickItem* child : item->childItems())
        collect(child, name, found);
}

QList<QQuickItem*> sortRows(QObject* sortMenu) {
    QList<QQuickItem*> found;
    if (auto* content = qvariant_cast<QQuickItem*>(sortMenu->property("contentItem")))
        collect(content, QStringLiteral("sortRow"), found);
    return found;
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

// The "Messages" tab's view shown, if any (those still going are hidden).
QQuickItem* shownMessagesView(QQuickItem* root) {
    QList<QQuickItem*> views;
    collect(root, QStringLiteral("messagesView"), views);
    for (QQuickItem* view : std::as_const(views))
        if (view->isVisible())
            return view;
    return nullptr;
}

// The state of the reply list shown, once that list has loaded.
ChatViewState* loadedList(QQuickItem* root) {
    QQuickItem* view = shownMessagesView(root);
    auto* list = view ? view->findChild<ChatViewState*>() : nullptr;
    return list && !list->viewModel()->currentConversation().isEmpty() ? list : nullptr;
}

// The main content, both grants given, in a window of the main window's size.
struct ShownMainContent {
    AppFixture f;
    ConsoleCapture console;
    std::unique_ptr<AppModel> model =
        AppFixture::settledModel(console, FullDiskAccessStatus::authorized, AuthorizationStatus::authorized);
    ViewHarness harness;

    [[nodiscard]] bool load() {
        if (!harness.load(contentView, {{"model", QVariant::fromValue<QObject*>(model.get())}}, {600, 800}))
            return false;
        harness.settle();
        return true;
    }
};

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
        ShownMainContent content;
        QVERIFY(content.load());
        ViewHarness& harness = content.harness;
        ConsoleCapture& console = content.console;
        AppModel* model = content.model.get();
        QVERIFY(harness.find("messagesView")->isVisible());
        QVERIFY(!built(harness.root(), "hiveView"));
        QVERIFY(qobject_cast<MessagesViewModel*>(
            qvariant_cast<QObject*>(harness.find("messagesView")->property("model"))));

        console.clear();
        harness.click(harness.find("hiveSegment"));
        QTRY_VERIFY_WITH_TIMEOUT(built(harness.root(), "hiveView"), 10000);
        QVERIFY(harness.find("hiveView")->isVisible());
        // The list left is hidden at once, and goes once it has taken its rows down.
        QVERIFY(!shown(built(harness.root(), "messagesView")));
        QTRY_VERIFY_WITH_TIMEOUT(!built(harness.root(), "messagesView"), 10000);
        // The grid has a view model of its own, not the one the AppModel keeps.
        auto* gridModel = qvariant_cast<QObject*>(harness.find("hiveView")->property("viewModel"));
        QVERIFY(qobject_cast<HiveViewModel*>(gridModel));
        QVERIFY(gridModel != model->hiveViewModel());
        harness.click(harness.find("hiveSegment"));
        harness.click(harness.find("messagesSegment"));
        QCOMPARE(console.lines().filter("Selected view changed to: "),
                 (QStringList{"Selected view changed to: Hive", "Selected view changed to: Messages"}));
    }

    // Choices made in a row (clicks that queued up while the window was busy) build
    // only the tab chosen last: back on the first tab, its view was never taken down.
    void quickSwitchesBuildOnlyTheLastTab() {
        ShownMainContent content;
        QVERIFY(content.load());
        ViewHarness& harness = content.harness;
        auto* state = harness.root()->findChild<ContentViewState*>();
        QVERIFY(state);
        const QPointer<QQuickItem> messages = built(harness.root(), "messagesView");
        QVERIFY(messages);

        state->selectHive();
        state->selectMessages();
        state->selectHive();
        state->selectMessages();
        harness.settle();
        QVERIFY(shown(messages));
        QCOMPARE(state->messagesTabs()->rowCount(), 1);
        QVERIFY(!built(harness.root(), "hiveView"));

        state->selectHive();
        state->selectMessages();
        state->selectHive();
        QTRY_VERIFY_WITH_TIMEOUT(built(harness.root(), "hiveView"), 10000);
        QVERIFY(!shown(messages));
        QTRY_VERIFY_WITH_TIMEOUT(!messages, 10000);
        QCOMPARE(content.console.lines().filter("Selected view changed to: ").size(), 7);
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
        // One window resigning and another becoming key both ask for a fetch at
        // once; one fetch that starts after both serves them.
        QTRY_COMPARE_WITH_TIMEOUT(f.reader->calls, 2, 10000);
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
        QTRY_COMPARE_WITH_TIMEOUT(f.reader->calls, 3, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(f.reader->calls, 3);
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

    void theSettingsMenuAndItsSubmenuLieInsideTheWindow() {
        AppFixture f;
        ConsoleCapture console;
        auto model = AppFixture::settledModel(console, FullDiskAccessStatus::authorized,
                                              AuthorizationStatus::authorized);
        // The longest menu: with the application's commands, as on a desktop without a tray.
        QAction about(QStringLiteral("About VELK"));
        QAction check(QStringLiteral("Check for Updates…"));
        QAction divider;
        divider.setSeparator(true);
        QAction reset(QStringLiteral("Reset UserDefaults"));
        ApplicationCommands::shared().setActions({&about, &check, &divider, &reset});
        const auto cleanup = qScopeGuard([] { ApplicationCommands::shared().setActions({}); });
        ViewHarness harness;
        QVERIFY(
            harness.load(contentView, {{"model", QVariant::fromValue<QObject*>(model.get())}}, {600, 800}));
        harness.settle();
        auto* messages = qvariant_cast<MessagesViewModel*>(harness.find("messagesView")->property("model"));
        QVERIFY(messages);
        const QRectF window(0, 0, 600, 800);

        // Each order in turn, chosen with the mouse, each one a change.
        const QList<int> choices{1, 2, 3, 0};
        for (int choice : choices) {
            harness.click(harness.find("settingsButton"));
            harness.settle();
            QObject* menu = harness.findObject("settingsMenu");
            QVERIFY(menu->property("visible").toBool());
            QVERIFY2(window.contains(drawnAt(menu)), "the settings menu lies inside the window");

            QQuickItem* sortMenuRow = harness.find("sortMenuRow");
            harness.hover(sortMenuRow);
            harness.settle();
            QObject* sortMenu = harness.findObject("sortMenu");
            QVERIFY(sortMenu->property("visible").toBool());
            const QRectF submenu = drawnAt(sortMenu);
            QVERIFY2(window.contains(submenu), "the sort submenu lies inside the window");
            // Beside the menu, not over the row that opened it.
            const QRectF opener = sortMenuRow->mapRectToScene(QRectF(0, 0, sortMenuRow->width(), 1));
            QVERIFY(submenu.right() <= opener.left() || submenu.left() >= opener.right());

            // Whole, not squeezed to the room left: every row as wide as its content.
            QVERIFY(sortMenu->property("width").toDouble() >= sortMenu->property("implicitWidth").toDouble());
            const QList<QQuickItem*> rows = sortRows(sortMenu);
            QCOMPARE(rows.size(), 4);
            for (QQuickItem* row : rows) {
                QVERIFY(row->width() >= row->implicitWidth());
                QVERIFY(submenu.contains(row->mapRectToScene(QRectF(0, 0, row->width(), row->height()))));
            }
            harness.click(rows.at(choice));
            QCOMPARE(messages->sortOption(), SortOption::allCases().at(choice));
            QVERIFY(!menu->property("visible").toBool());
        }
        QCOMPARE(harness.find("sortMenuRow")->property("text").toString(),
                 QStringLiteral("Contacts sort order:  Shortest Time"));
    }

    // A row's time changes every second while it shows seconds. Nothing draws the
    // list again for that beyond the text itself: no item over a row's time is a
    // layer, and no effect (a shadow, a mask) takes an item holding it as its source.
    void aChangingTimeDrawsNoEffectAgain() {
        AppFixture f;
        f.waitingSenders({AppFixture::ada, AppFixture::bob});
        ConsoleCapture console;
        auto model = AppFixture::settledModel(console, FullDiskAccessStatus::authorized,
                                              AuthorizationStatus::authorized);
        ViewHarness harness;
        QVERIFY(
            harness.load(contentView, {{"model", QVariant::fromValue<QObject*>(model.get())}}, {600, 800}));
        QList<QQuickItem*> times;
        QTRY_VERIFY_WITH_TIMEOUT(
            (times.clear(), collect(harness.root(), "lastMessageTime", times), times.size() == 2), 10000);
        QList<QQuickItem*> everything;
        collect(harness.window()->contentItem(), QString(), everything);
        for (QQuickItem* time : std::as_const(times)) {
            for (QQuickItem* item = time; item; item = item->parentItem()) {
                auto* layer = qvariant_cast<QObject*>(item->property("layer"));
                QVERIFY2(!layer || !layer->property("enabled").toBool(), qPrintable(item->objectName()));
            }
            for (QQuickItem* effect : std::as_const(everything)) {
                auto* source = qvariant_cast<QQuickItem*>(effect->property("source"));
                QVERIFY2(!source || !(source == time || source->isAncestorOf(time)),
                         qPrintable(effect->objectName()));
            }
        }
    }

    // The reply list holds the days the slider shows, from the first list on and in
    // the list made again when the tab is chosen again; the count of people with it.
    void theListHoldsTheDaysTheSliderShows() {
        ShownMainContent content;
        // Ada has waited half a day, Bob a day and a half, Cy two and a half days.
        const double now = Date::now().timeIntervalSinceReferenceDate();
        QList<Message> waiting;
        for (const QString& sender : {AppFixture::ada, AppFixture::bob, AppFixture::cy})
            waiting.append(GroupingFixtures::message(waiting.size() + 1, sender,
                                                     now - (double(waiting.size()) + 0.5) * 86400));
        content.f.reader->answer = [waiting, now](std::int64_t days) {
            QList<Message> within = waiting;
            within.removeIf([&](const Message& message) {
                return message.date.timeIntervalSinceReferenceDate() < now - double(days) * 86400;
            });
            return within;
        };
        QVERIFY(content.load());
        ViewHarness& harness = content.harness;
        MessagesViewModel* messages = harness.root()->findChild<ContentViewState*>()->messagesViewModel();
        const auto rows = [&harness] {
            QList<QQuickItem*> found;
            if (QQuickItem* view = shownMessagesView(harness.root()))
                collect(view, QStringLiteral("groupRow"), found);
            return found.size();
        };

        QTRY_VERIFY_WITH_TIMEOUT(loadedList(harness.root()), 10000);
        QQuickItem* slider = harness.find("daysSlider");
        QCOMPARE(slider->property("value").toDouble(), 3.0);
        QCOMPARE(content.f.fetcher->daysToFetch(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(rows(), 3, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(messages->totalSenders(), 3, 10000);

        // One day back, at the slider's left end.
        harness.click(slider, QPointF(1, slider->height() / 2));
        QCOMPARE(slider->property("value").toDouble(), 1.0);
        QTRY_COMPARE_WITH_TIMEOUT(rows(), 1, 10000);

        const QPointer<ChatViewState> first = loadedList(harness.root());
        harness.click(harness.find("hiveSegment"));
        QTRY_VERIFY_WITH_TIMEOUT(built(harness.root(), "hiveView"), 10000);
        harness.click(harness.find("messagesSegment"));
        QTRY_VERIFY_WITH_TIMEOUT(loadedList(harness.root()) && loadedList(harness.root()) != first, 10000);
        QCOMPARE(harness.find("daysSlider")->property("value").toDouble(), 1.0);
        QCOMPARE(content.f.fetcher->daysToFetch(), 1);
        QCOMPARE(content.f.reader->lastDays, 1);
        QTRY_COMPARE_WITH_TIMEOUT(rows(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(messages->totalSenders(), 1, 10000);
    }

    void changingTheDaysFetchesOnceMore_data() {
        QTest::addColumn<FullDiskAccessStatus>("fullDiskAccess");
        QTest::addColumn<int>("extraFetches");
        // Both ask at once, and one fetch after both serves them.
        QTest::newRow("authorized: the view asks too") << FullDiskAccessStatus::authorized << 1;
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
        QCOMPARE(f.reader->lastDays, 5);
        // The same value again is no change for the view.
        state.messagesViewModel()->setDaysToFetch(5);
        QTRY_COMPARE_WITH_TIMEOUT(f.reader->calls, callsBefore + extraFetches + 1, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(f.reader->calls, callsBefore + extraFetches + 1);
    }
};

VELK_GUI_TEST_MAIN(ContentViewTest)
#include "tst_contentview.moc"
