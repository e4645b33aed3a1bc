/*
 * Drives MessagesView.qml over a MessagesViewModel through ViewHarness and checks its loading,
 * list and error states, its slider, and its menus. Each test builds a Tab. The Tab installs the
 * fixture services with three messages and overrides the persistence client with one whose
 * message-group saves succeed, throw, or wait for release(); only then does it make the model and
 * load the view. The save mode therefore decides whether the model reaches its list, stays loading
 * or shows an error. Other tests check the plain helpers behind the view: the days label text, the
 * submenu placement in SettingsMenuState, the sort row symbols, the terminate hook, and the
 * application commands listed after Quit.
 */
#include "applicationcommands.h"
#include "appsettingkeys.h"
#include "messagesfetchperiodviewstate.h"
#include "messagesviewmodel.h"
#include "replyassistantfixtures.h"
#include "settingsmenustate.h"
#include "viewharness.h"
#include "viewlookup.h"

#include <QAction>
#include <QCoroSignal>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

// Statically linked QML modules are imported so that MessagesView and the reply list resolve in
// the test binary.
Q_IMPORT_QML_PLUGIN(ZULKit_UIPlugin)
Q_IMPORT_QML_PLUGIN(VELK_ReplyAssistant_ChatPlugin)
Q_IMPORT_QML_PLUGIN(VELK_MessagesPlugin)

using namespace ReplyAssistantFixtures;
using namespace ViewLookup;
using GroupingFixtures::message;

namespace {

const QUrl viewURL(QStringLiteral("qrc:/VELK/Messages/MessagesView.qml"));

// Saves that succeed, fail, or wait for the test.
struct Saves : QObject {
    Q_OBJECT
public:
    // With succeed, a save ends at once. With fail, it throws with a fixed message. With hold, it
    // suspends until release().
    enum class Mode { succeed, fail, hold };
    Mode mode = Mode::succeed;

    // Resumes every save held on released. With none waiting, the emit does nothing.
    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();
};

QCoro::Task<void> save(std::shared_ptr<Saves> saves) {
    // Only a held save waits. The mode is read again once it resumes, so a test can switch it to
    // fail before release() and make the held save throw.
    if (saves->mode == Saves::Mode::hold)
        co_await qCoro(saves.get(), &Saves::released);
    // The exception's text is what the error view shows after "An error occurred: ".
    if (saves->mode == Saves::Mode::fail)
        throw std::runtime_error("The settings could not be written");
}

// Every saveMessageGroups call ignores the groups and shares one Saves, so setting saves->mode
// changes the outcome of every later save.
PersistenceClient persistence(std::shared_ptr<Saves> saves) {
    PersistenceClient client;
    client.saveMessageGroups = [saves](QList<MessageGroup>) { return save(saves); };
    return client;
}

// The tab over the fixture's services and a persistence client the test drives.
struct Tab {
    Services services;
    // Declared before persistenceOverride, because members are built in declaration order and the
    // override captures this pointer.
    std::shared_ptr<Saves> saves = std::make_shared<Saves>();
    Dependencies::Override<PersistenceClientKey> persistenceOverride{persistence(saves)};
    // Made in the constructor body, after every member, so the persistence override is already in
    // place when the model is created.
    std::unique_ptr<MessagesViewModel> model;
    ViewHarness harness;

    // The three messages are set before the model exists, and the view is loaded at 520 by 900.
    explicit Tab(Saves::Mode mode = Saves::Mode::succeed) {
        saves->mode = mode;
        services.setMessages({message(1, kAda, 50), message(2, kBob, 40), message(3, kCyd, 30)});
        model = std::make_unique<MessagesViewModel>();
        harness.load(viewURL, {{"model", QVariant::fromValue(model.get())}}, {520, 900});
    }
    ~Tab() {
        // A held save ends while the model is still there.
        saves->mode = Saves::Mode::succeed;
        // A held save is switched to succeed before its release, so it ends without throwing. The
        // destructor body runs before the members are destroyed, so the five turns of the event
        // loop let the resumed save finish while the model still exists.
        saves->release();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    // Assumes an item with that name exists in the loaded view.
    bool shown(const QString& name) const { return harness.find(name)->isVisible(); }
    // The loader's current item, which is null whenever the loader holds no reply list.
    QQuickItem* chatView() const {
        return harness.find("chatViewLoader")->property("item").value<QQuickItem*>();
    }
};

} // namespace

class MessagesViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whileLoadingOnlyTheProgressIndicatorShows() {
        // The first save is held, so the model stays loading. The toolbar, slider and settings
        // button show even then.
        Tab tab(Saves::Mode::hold);
        QCOMPARE(tab.model->state().kind, MessagesViewModel::State::Kind::loading);
        QVERIFY(tab.shown("progressIndicator"));
        QVERIFY(!tab.shown("errorView"));
        QVERIFY(!tab.chatView());
        QVERIFY(tab.shown("toolbar"));
        QVERIFY(tab.shown("daysSlider"));
        QVERIFY(tab.shown("settingsButton"));
    }

    void theListShowsTheReplyListAndKeepsItForNewLists() {
        Tab tab;
        // The first save succeeds at once, so the reply list appears and all three fixture
        // messages become rows.
        QTRY_VERIFY_WITH_TIMEOUT(tab.chatView(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!tab.shown("progressIndicator"), 10000);
        QVERIFY(!tab.shown("errorView"));
        QPointer<QQuickItem> chat = tab.chatView();
        QTRY_COMPARE_WITH_TIMEOUT(findAllIn(chat, "groupRow").size(), 3, 10000);

        // A new list keeps the same reply list (and its model).
        QSignalSpy state(tab.model.get(), &MessagesViewModel::stateChanged);
        // A second successful list must not replace the loaded item: the same pointer is compared
        // after the state change.
        tab.services.fetch();
        QVERIFY(state.wait(10000));
        QCOMPARE(tab.chatView(), chat.data());

        // Through an error and back, the reply list is a new one.
        tab.saves->mode = Saves::Mode::fail;
        // A failing save swaps the list for the error view, and the old item is destroyed, which
        // the QPointer shows by becoming null. A later successful fetch then loads a new item.
        tab.services.fetch();
        QTRY_VERIFY_WITH_TIMEOUT(tab.shown("errorView"), 10000);
        QVERIFY(!tab.chatView());
        QTRY_VERIFY(!chat);
        tab.saves->mode = Saves::Mode::succeed;
        tab.services.fetch();
        QTRY_VERIFY_WITH_TIMEOUT(tab.chatView(), 10000);
    }

    // The reply list builds its rows from the event loop once it is made: the progress
    // indicator stays until the first rows are there.
    void theProgressIndicatorStaysUntilTheFirstRows() {
        // The initial save is held and the model stays loading, so the handler below sees the list
        // being made.
        Tab tab(Saves::Mode::hold);
        // The list is out, its save held.
        tab.services.fetch();
        bool listMade = false;
        int rowsWhenMade = -1;
        bool indicatorWhenMade = false;
        // After the view's own handler, which makes the list.
        connect(tab.model.get(), &MessagesViewModel::stateChanged, this, [&] {
            // Qt calls a signal's connections in the order they were made, so this runs after the
            // view's own handler; chatView() is then the list that was just made.
            QQuickItem* chat = tab.chatView();
            // Only the first state change that has a list is recorded.
            if (!chat || listMade)
                return;
            listMade = true;
            rowsWhenMade = int(findAllIn(chat, "groupRow").size());
            indicatorWhenMade = tab.shown("progressIndicator");
        });
        tab.saves->mode = Saves::Mode::succeed;
        tab.saves->release();
        QTRY_VERIFY_WITH_TIMEOUT(listMade, 10000);
        // At that moment the list has no rows yet and the indicator is still shown. The rows
        // arrive from the event loop afterwards.
        QCOMPARE(rowsWhenMade, 0);
        QVERIFY(indicatorWhenMade);
        QTRY_COMPARE_WITH_TIMEOUT(findAllIn(tab.chatView(), "groupRow").size(), 3, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!tab.shown("progressIndicator"), 10000);
    }

    void anErrorShowsItsTextAndRetryFetches() {
        // Every save fails, so the view goes straight to the error state.
        Tab tab(Saves::Mode::fail);
        QTRY_VERIFY_WITH_TIMEOUT(tab.shown("errorView"), 10000);
        QCOMPARE(tab.harness.find("errorText")->property("text").toString(),
                 QStringLiteral("An error occurred: The settings could not be written"));
        QCOMPARE(tab.harness.find("retryButton")->property("text").toString(), QStringLiteral("Retry"));
        QVERIFY(!tab.shown("progressIndicator"));

        // Counting reads before the click shows that Retry triggers exactly one more fetch.
        const int calls = tab.services.reader->calls;
        tab.harness.click(tab.harness.find("retryButton"));
        QTRY_COMPARE_WITH_TIMEOUT(tab.services.reader->calls, calls + 1, 10000);
        // The list saved after the fetch fails again: the error stays.
        QTRY_VERIFY_WITH_TIMEOUT(tab.shown("errorView"), 10000);

        // Return also retries, giving a second extra read. The fetch still fails, so the error
        // view stays and Return can retry again.
        tab.harness.pressKey(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(tab.services.reader->calls, calls + 2, 10000);
    }

    void theSliderSetsTheDaysAndTheLabelFollows_data() {
        // at is a fraction of the slider's width, and the slider spans 1 to 14 days.
        QTest::addColumn<double>("at");
        QTest::addColumn<qint64>("days");
        QTest::addColumn<QString>("label");
        QTest::newRow("left end") << 0.0 << qint64(1) << "1 day ago";
        QTest::newRow("right end") << 1.0 << qint64(14) << "14 days ago";
    }
    void theSliderSetsTheDaysAndTheLabelFollows() {
        QFETCH(double, at);
        QFETCH(qint64, days);
        QFETCH(QString, label);
        Tab tab;
        QQuickItem* slider = tab.harness.find("daysSlider");
        // Before any click the slider is at 3 days and is 100 wide.
        QCOMPARE(slider->property("value").toDouble(), 3.0);
        QCOMPARE(tab.harness.find("daysLabel")->property("text").toString(), QStringLiteral("3 days ago"));
        QCOMPARE(slider->width(), 100.0);

        const int calls = tab.services.reader->calls;
        // The click lands one pixel inside the end being aimed at: +1 at the left, -1 at the
        // right. With at = 1.0 the x is 100 - 1 = 99, which the expected values show still sets 14
        // days.
        const QPointF point =
            slider->mapToScene(QPointF(at * slider->width() + (at > 0.5 ? -1 : 1), slider->height() / 2));
        QTest::mouseClick(tab.harness.window(), Qt::LeftButton, Qt::NoModifier, point.toPoint());
        QCOMPARE(tab.model->daysToFetch(), days);
        QCOMPARE(tab.harness.find("daysLabel")->property("text").toString(), label);
        QCOMPARE(slider->property("value").toDouble(), double(days));
        // The new period starts a fetch, and the reader is asked for that many days.
        QTRY_VERIFY_WITH_TIMEOUT(tab.services.reader->calls > calls, 10000);
        QCOMPARE(tab.services.reader->lastDays, days);
    }

    void dayTexts_data() {
        QTest::addColumn<qint64>("days");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << qint64(1) << "1 day ago";
        QTest::newRow("three") << qint64(3) << "3 days ago";
        QTest::newRow("fourteen") << qint64(14) << "14 days ago";
        // Zero takes the plural form; only 1 reads "day".
        QTest::newRow("zero") << qint64(0) << "0 days ago";
    }
    void dayTexts() {
        QFETCH(qint64, days);
        QFETCH(QString, text);
        QCOMPARE(MessagesFetchPeriodViewState::daysAgoText(days), text);
        QCOMPARE(MessagesFetchPeriodViewState::title(), QStringLiteral("Messages from:"));
    }

    void theSortMenuChecksTheChosenOption() {
        Tab tab;
        tab.harness.click(tab.harness.find("settingsButton"));
        tab.harness.settle();
        // settle() lets the popup finish opening before its visibility is read.
        QVERIFY(tab.harness.findObject("settingsMenu")->property("visible").toBool());
        QQuickItem* sortMenuRow = tab.harness.find("sortMenuRow");
        QCOMPARE(sortMenuRow->property("text").toString(),
                 QStringLiteral("Contacts sort order:  Shortest Time"));
        tab.harness.click(sortMenuRow);
        tab.harness.settle();

        // The rows are looked up again on each call, inside the sort popup's content item, so each
        // check sees the menu's current rows.
        const auto rows = [&tab] {
            QQuickItem* menu = qobject_cast<QQuickItem*>(
                tab.harness.findObject("sortMenu")->property("contentItem").value<QObject*>());
            return findAllIn(menu, "sortRow");
        };
        QCOMPARE(rows().size(), 4);
        QStringList titles;
        QStringList checked;
        // A row counts as checked when its trailing symbol is visible. Only the default option,
        // Shortest Time, starts checked.
        for (QQuickItem* row : rows()) {
            titles.append(row->property("text").toString());
            if (findIn(row, "trailingSymbol")->isVisible())
                checked.append(row->property("text").toString());
        }
        QCOMPARE(titles, (QStringList{"Shortest Time", "Longest Time", "Most Messages", "Alphabetical"}));
        QCOMPARE(checked, QStringList{"Shortest Time"});

        // Choosing the third row sets the model's option and stores it in the defaults under the
        // sort option key.
        tab.harness.click(rows().at(2));
        QCOMPARE(tab.model->sortOption(), SortOption::mostMessages);
        QCOMPARE(Dependencies::get<DefaultsKey>()->get(SettingKeys::sortOption()), SortOption::mostMessages);
        QCOMPARE(sortMenuRow->property("text").toString(),
                 QStringLiteral("Contacts sort order:  Most Messages"));
        // Choosing closes the menu; the checkmark has moved with the option.
        QVERIFY(!tab.harness.findObject("settingsMenu")->property("visible").toBool());
        // After the choice, only the row at index 2 reports its trailing symbol as visible.
        for (QQuickItem* row : rows())
            QCOMPARE(row->property("trailingSymbolVisible").toBool(), row == rows().at(2));
    }

    // The reply list is in the order chosen in the sort menu, the newest first while
    // none was chosen, and so is every list that comes after.
    void theListFollowsTheChosenOrder_data() {
        // choice is the sort menu row index; index 0 is the default order, which the newest-first
        // check already covers.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("Longest Time") << 1 << QStringList{"Ada Lovelace", "Cyd Charisse", "Bob Stone"};
        QTest::newRow("Most Messages") << 2 << QStringList{"Cyd Charisse", "Bob Stone", "Ada Lovelace"};
        QTest::newRow("Alphabetical") << 3 << QStringList{"Ada Lovelace", "Bob Stone", "Cyd Charisse"};
    }
    void theListFollowsTheChosenOrder() {
        QFETCH(int, choice);
        QFETCH(QStringList, titles);
        Tab tab;
        // Ada wrote once, Bob twice and last, Cyd three times.
        tab.services.setMessages({message(1, kCyd, 5), message(2, kCyd, 6), message(3, kBob, 10),
                                  message(4, kAda, 20), message(5, kCyd, 25), message(6, kBob, 30)});
        // The replacement messages only show once this fetch lists them.
        tab.services.fetch();
        const auto shownTitles = [&tab] {
            QStringList shown;
            if (QQuickItem* chat = tab.chatView())
                for (QQuickItem* row : findAllIn(chat, "groupRow"))
                    shown.append(findIn(row, "groupTitle")->property("text").toString());
            return shown;
        };
        // Before any choice, the rows are in newest-first order.
        const QStringList newestFirst{"Bob Stone", "Cyd Charisse", "Ada Lovelace"};
        QTRY_COMPARE_WITH_TIMEOUT(shownTitles(), newestFirst, 10000);

        tab.harness.click(tab.harness.find("settingsButton"));
        tab.harness.settle();
        tab.harness.click(tab.harness.find("sortMenuRow"));
        tab.harness.settle();
        auto* sortMenu = qobject_cast<QQuickItem*>(
            tab.harness.findObject("sortMenu")->property("contentItem").value<QObject*>());
        tab.harness.click(findAllIn(sortMenu, "sortRow").at(choice));
        tab.harness.settle();
        QCOMPARE(shownTitles(), titles);
        // A later list keeps the chosen order instead of going back to newest first.
        tab.services.fetch();
        tab.harness.settle();
        QCOMPARE(shownTitles(), titles);
    }

    // Escape closes the innermost open menu, as menus do on every desktop, and
    // another Escape the menu under it.
    void escapeClosesTheOpenMenu() {
        Tab tab;
        QObject* menu = tab.harness.findObject("settingsMenu");
        QObject* sortMenu = tab.harness.findObject("sortMenu");
        QObject* menuState = tab.harness.findObject("settingsMenuState");
        // A popup counts as open while its visible property is true.
        const auto open = [](QObject* popup) { return popup->property("visible").toBool(); };

        tab.harness.click(tab.harness.find("settingsButton"));
        tab.harness.settle();
        QVERIFY(open(menu));
        tab.harness.pressKey(Qt::Key_Escape);
        tab.harness.settle();
        QVERIFY(!open(menu));
        // The menu's state object must also record the menu as closed, or the next click on the
        // button might not reopen it.
        QVERIFY(!menuState->property("menuOpen").toBool());

        // With the submenu open: the submenu first, then the menu.
        tab.harness.click(tab.harness.find("settingsButton"));
        tab.harness.settle();
        tab.harness.click(tab.harness.find("sortMenuRow"));
        tab.harness.settle();
        QVERIFY(open(sortMenu));
        // The first Escape closes only the submenu and leaves its parent menu open.
        tab.harness.pressKey(Qt::Key_Escape);
        tab.harness.settle();
        QVERIFY(!open(sortMenu));
        QVERIFY(open(menu));
        tab.harness.pressKey(Qt::Key_Escape);
        tab.harness.settle();
        QVERIFY(!open(menu));
        QVERIFY(!menuState->property("menuOpen").toBool());
        QVERIFY(!menuState->property("sortMenuOpen").toBool());

        // Closed by Escape, the menu opens again at the next click.
        tab.harness.click(tab.harness.find("settingsButton"));
        tab.harness.settle();
        QVERIFY(open(menu));
    }

    // The card's shadow is cast by a plain shape of the card's size and drawn once:
    // nothing the list shows (a row's time ticking every second) is in it, so a
    // change there neither draws the card again into the effect nor blurs it.
    void theCardsShadowIsIndependentOfItsContent() {
        Tab tab;
        QTRY_VERIFY_WITH_TIMEOUT(tab.chatView(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(findAllIn(tab.chatView(), "groupRow").size(), 3, 10000);
        QQuickItem* card = tab.harness.find("card");
        QObject* shadow = tab.harness.findObject("cardShadow");
        auto* shape = shadow->property("source").value<QQuickItem*>();
        QVERIFY(shape);
        QVERIFY(shape != card);
        // The shadow's source has no children and does not contain the chat view, so row changes
        // never reach the cached, blurred effect.
        QVERIFY(shape->childItems().isEmpty());
        QVERIFY(!shape->isAncestorOf(tab.chatView()));
        QVERIFY(shadow->property("cached").toBool());
        // The card's outline, as the card follows the window.
        QCOMPARE(shape->property("radius"), card->property("radius"));
        QCOMPARE(shape->property("color"), card->property("color"));
        // The shape sits on the card's scene position and matches its radius and color, so the
        // shadow has the card's outline.
        QCOMPARE(shape->mapToScene(QPointF()), card->mapToScene(QPointF()));
        QCOMPARE(shape->size(), card->size());
        // After a resize the shape still has the card's size, so it follows the card.
        tab.harness.window()->resize(600, 700);
        tab.harness.settle();
        QCOMPARE(shape->size(), card->size());
    }

    // Beside the menu at the window's right edge, where the gear sits, the sort
    // submenu opens on the left, and the row's arrow points there.
    void theSortRowsArrowPointsWhereItsSubmenuOpens() {
        Tab tab;
        tab.harness.click(tab.harness.find("settingsButton"));
        tab.harness.settle();
        QQuickItem* row = tab.harness.find("sortMenuRow");
        // The arrow is read before the submenu opens, so the test shows it already points where
        // the submenu will open.
        const QString arrow = findIn(row, "trailingSymbol")->property("source").toUrl().fileName();
        tab.harness.click(row);
        tab.harness.settle();
        auto* submenu = qobject_cast<QQuickItem*>(
            tab.harness.findObject("sortMenu")->property("contentItem").value<QObject*>());
        QVERIFY(submenu->isVisible());
        const qreal rowLeft = row->mapToScene(QPointF()).x();
        const qreal submenuLeft = submenu->mapToScene(QPointF()).x();
        // The submenu ends at or before the row's left edge, so it opened on the left.
        QVERIFY(submenuLeft + submenu->width() <= rowLeft);
        QCOMPARE(arrow, QStringLiteral("chevron-left.svg"));
        // Still so while the submenu is open.
        QCOMPARE(findIn(row, "trailingSymbol")->property("source").toUrl().fileName(), arrow);
    }

    void theSubmenuOpensWhereTheWindowHasRoom_data() {
        // The rows assume a row 200 wide in a window 600 wide. From 100, the row ends at 300 and
        // 300 + 250 = 550 fits, so the submenu goes right. From 150, 350 + 250 = 600 fits exactly,
        // and right still wins. From 390, 590 + 250 overflows but 390 ≥ 250 fits on the left. With
        // a 400-wide submenu, neither side fits: from 150 there are 250 pixels to the right
        // against 150 to the left, so right wins; from 300 there are 100 against 300, so left
        // wins.
        QTest::addColumn<double>("rowLeft");
        QTest::addColumn<double>("submenuWidth");
        QTest::addColumn<bool>("right");
        // A row 200 wide in a window 600 wide.
        QTest::newRow("room on the right") << 100.0 << 250.0 << true;
        QTest::newRow("just enough on the right") << 150.0 << 250.0 << true;
        QTest::newRow("at the right edge: on the left") << 390.0 << 250.0 << false;
        QTest::newRow("room on neither side, more on the right") << 150.0 << 400.0 << true;
        QTest::newRow("room on neither side, more on the left") << 300.0 << 400.0 << false;
    }
    void theSubmenuOpensWhereTheWindowHasRoom() {
        QFETCH(double, rowLeft);
        QFETCH(double, submenuWidth);
        QFETCH(bool, right);
        QCOMPARE(SettingsMenuState::submenuOpensRight(rowLeft, 200, submenuWidth, 600), right);
        // The arrow of the submenu's row points the same way.
        SettingsMenuState state;
        // sortMenuSideChanged fires only on a move to the left: zero times for the right, once for
        // the left.
        QSignalSpy side(&state, &SettingsMenuState::sortMenuSideChanged);
        state.placeSortMenu(rowLeft, 200, submenuWidth, 600);
        QCOMPARE(state.sortMenuOnLeft(), !right);
        QCOMPARE(side.size(), right ? 0 : 1);
        QCOMPARE(state.sortMenuArrow(),
                 right ? QStringLiteral("chevron.right") : QStringLiteral("chevron.left"));
    }

    void sortRowsHaveTheirSymbols() {
        // Each sort option maps to a fixed symbol name for its row's icon.
        QCOMPARE(SortOptionRow::symbolName(SortOption::shortestTime),
                 QStringLiteral("clock.arrow.2.circlepath"));
        QCOMPARE(SortOptionRow::symbolName(SortOption::longestTime), QStringLiteral("hourglass"));
        QCOMPARE(SortOptionRow::symbolName(SortOption::mostMessages),
                 QStringLiteral("bubble.left.and.bubble.right.fill"));
        QCOMPARE(SortOptionRow::symbolName(SortOption::alphabetical), QStringLiteral("textformat.abc"));
    }

    void quitEndsTheApplication() {
        int quits = 0;
        // terminateAction() returns a reference, so exchange installs a counter and keeps the
        // previous hook for restoring.
        const std::function<void()> previous =
            std::exchange(SettingsMenuState::terminateAction(), [&quits] { ++quits; });
        {
            // The Tab is scoped so that the view and model are gone before the previous hook is
            // put back.
            Tab tab;
            tab.harness.click(tab.harness.find("settingsButton"));
            tab.harness.settle();
            QCOMPARE(tab.harness.find("quitRow")->property("text").toString(), QStringLiteral("Quit"));
            tab.harness.click(tab.harness.find("quitRow"));
            QCOMPARE(quits, 1);
        }
        SettingsMenuState::terminateAction() = previous;
    }

    void theApplicationsCommandsFollowQuitWhereThereIsNoTray() {
        QAction about(QStringLiteral("About VELK"));
        QAction check(QStringLiteral("Check for Updates…"));
        check.setEnabled(false);
        QAction divider;
        divider.setSeparator(true);
        QAction reset(QStringLiteral("Reset UserDefaults"));
        QSignalSpy aboutShown(&about, &QAction::triggered);
        QSignalSpy checked(&check, &QAction::triggered);
        // The shared command list is filled before the Tab is made, so the menu has the commands
        // from the start.
        ApplicationCommands::shared().setActions({&about, &check, &divider, &reset});
        // The guard empties the shared list on every exit, including the early return of a failing
        // QCOMPARE.
        const auto cleanup = qScopeGuard([] { ApplicationCommands::shared().setActions({}); });

        Tab tab;
        tab.harness.click(tab.harness.find("settingsButton"));
        tab.harness.settle();
        QVERIFY(tab.harness.find("commandsDivider")->isVisible());
        const auto rows = [&tab] {
            QStringList shown;
            // The command rows are searched in the window's whole content item, since they appear
            // in the menu popup. Only visible rows count, and a disabled row is marked "
            // (disabled)".
            for (QQuickItem* row : findAllIn(tab.harness.root()->window()->contentItem(), "commandRow"))
                if (row->isVisible())
                    shown.append(row->property("text").toString() +
                                 (row->isEnabled() ? QString() : QStringLiteral(" (disabled)")));
            return shown;
        };
        QCOMPARE(rows(), (QStringList{"About VELK", "Check for Updates… (disabled)", "Reset UserDefaults"}));
        // Below Quit, in the menu's order.
        QQuickItem* quitRow = tab.harness.find("quitRow");
        QQuickItem* commandsDivider = tab.harness.find("commandsDivider");
        // The commands come below Quit, with the divider in between.
        QVERIFY(quitRow->mapToScene(QPointF()).y() < commandsDivider->mapToScene(QPointF()).y());

        // The disabled command does nothing; a command closes the menu, then runs.
        QQuickItem* checkRow = findAllIn(tab.harness.root()->window()->contentItem(), "commandRow").at(1);
        // The disabled command's row takes the click, but its action never fires.
        tab.harness.click(checkRow);
        tab.harness.settle();
        QVERIFY(checked.isEmpty());
        QQuickItem* aboutRow = findAllIn(tab.harness.root()->window()->contentItem(), "commandRow").at(0);
        // The menu is already closed right after the click, and the action fires later from the
        // event loop.
        tab.harness.click(aboutRow);
        QVERIFY(!tab.harness.findObject("settingsMenu")->property("visible").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(aboutShown.count(), 1, 10000);

        // A command that becomes possible is offered at once.
        check.setEnabled(true);
        // Enabling the action shows as enabled the next time the menu opens.
        tab.harness.click(tab.harness.find("settingsButton"));
        tab.harness.settle();
        QCOMPARE(rows(), (QStringList{"About VELK", "Check for Updates…", "Reset UserDefaults"}));

        // Where the tray offers them, the menu ends with Quit.
        ApplicationCommands::shared().setActions({});
        tab.harness.settle();
        QVERIFY(!tab.harness.find("commandsDivider")->isVisible());
        QVERIFY(rows().isEmpty());
    }
};

VELK_GUI_TEST_MAIN(MessagesViewTest)
#include "tst_messagesview.moc"
