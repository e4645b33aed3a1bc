#include "hivefixtures.h"
#include "hiveviewstate.h"
#include "viewharness.h"
#include "workspace.h"

#include <QPointer>
#include <QQmlProperty>
#include <QQuickPaintedItem>
#include <QQuickWindow>
#include <QSGTextureProvider>
#include <QSet>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(ZULKit_UIPlugin)
Q_IMPORT_QML_PLUGIN(VELK_HivePlugin)

using namespace GroupingFixtures;
using namespace HiveFixtures;

namespace {

const QUrl viewURL(QStringLiteral("qrc:/VELK/Hive/HiveView.qml"));
// An Image's status once its picture is loaded (Image.Ready).
constexpr int kImageReady = 1;

QString phone(int i) {
    return QStringLiteral("+1555555%1").arg(i, 4, 10, QLatin1Char('0'));
}

// Ten people; the even ones have a photo.
QList<Person> people() {
    static const QStringList names = {"Ada Lovelace", "Bob Stone", "Cy Twombly", "Di Fox",   "Ed Wood",
                                      "Flo Rida",     "Gus Grant", "Hal Moor",   "Ivy Lane", "Jo March"};
    QList<Person> result;
    for (int i = 0; i < names.size(); ++i) {
        const QStringList words = names.at(i).split(' ');
        result.append(
            {words.at(0), words.at(1), phone(i), i % 2 == 0 ? std::optional(portrait(i)) : std::nullopt});
    }
    return result;
}

// `count` senders; sender i has i + 1 messages, so the grid lists the last first.
QList<Message> messages(int count) {
    QList<Message> result;
    std::int64_t id = 1;
    for (int i = 0; i < count; ++i)
        for (int j = 0; j <= i; ++j, ++id)
            result.append(message(id, phone(i), 10.0 * double(id)));
    return result;
}

// The items named `objectName` in the visual tree under `item`, in tree order.
void collect(QQuickItem* item, const QString& objectName, QList<QQuickItem*>& found) {
    if (item->objectName() == objectName)
        found.append(item);
    for (QQuickItem* child : item->childItems())
        collect(child, objectName, found);
}

// The bubbles shown, in grid order.
QList<QQuickItem*> cells(QQuickItem* root) {
    QList<QQuickItem*> found;
    collect(root, QStringLiteral("contactCell"), found);
    QList<QQuickItem*> result;
    for (QQuickItem* item : found)
        if (item->parentItem()->isVisible())
            result.append(item);
    return result;
}

QQuickItem* cellNamed(QQuickItem* root, const QString& name) {
    for (QQuickItem* cell : cells(root))
        if (cell->property("contactName").toString() == name)
            return cell;
    return nullptr;
}

template <typename T = QQuickItem> T* child(QQuickItem* item, const char* objectName) {
    return item->findChild<T*>(QLatin1String(objectName));
}

QPoint centreOf(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// The look a bubble shows: the shared item its "look" effect draws.
QQuickItem* lookOf(QQuickItem* cell) {
    return child(cell, "look")->property("source").value<QQuickItem*>();
}

// What in `item` would draw into an offscreen layer or a texture of its own: a
// shader effect's source (a live shadow), a shader effect over something of the
// bubble's own, an item drawn through a layer, an item painted into its own picture.
QStringList layersIn(QQuickItem* item, QQuickItem* bubble) {
    QStringList found;
    const QString name = item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                      : item->objectName();
    if (item->inherits("QQuickShaderEffectSource"))
        found.append(name + " is a shader effect source");
    if (item->inherits("QQuickShaderEffect")) {
        auto* source = item->property("source").value<QQuickItem*>();
        if (!source || source == bubble || bubble->isAncestorOf(source))
            found.append(name + " is a shader effect over the bubble's own");
    }
    if (QQmlProperty::read(item, QStringLiteral("layer.enabled")).toBool())
        found.append(name + " is drawn through a layer");
    if (qobject_cast<QQuickPaintedItem*>(item))
        found.append(name + " paints its own picture");
    for (QQuickItem* child : item->childItems())
        found += layersIn(child, bubble);
    return found;
}

// `count` people, one card each, none with a photo.
QList<Person> crowd(int count) {
    QList<Person> result;
    for (int i = 0; i < count; ++i)
        result.append({QStringLiteral("Given%1").arg(i), QStringLiteral("Family%1").arg(i), phone(i), {}});
    return result;
}

// One message from each of `count` senders.
QList<Message> oneEach(int count) {
    QList<Message> result;
    for (int i = 0; i < count; ++i)
        result.append(message(i + 1, phone(i), 10.0 + i));
    return result;
}

// The bubbles built are those near the part of the grid in view: every one whose
// slot shows in the view exists, none lies farther than two bubbles beyond it, and
// each sits in its group's slot of the whole grid with the honeycomb shift of its
// row and the fisheye of its place in the window; they are drawn in grid order, so
// where hit boxes overlap the later bubble takes the click, as in the whole grid.
// `built`: the positions in grid order of the groups built.
void verifyBuiltNearTheView(QQuickItem* view, const HiveViewModel& model, QSet<qsizetype>& built) {
    built.clear();
    auto* grid = view->findChild<QQuickItem*>(QStringLiteral("grid"));
    const int columns = grid->property("columns").toInt();
    const QList<MessageGroup>& groups = model.messageGroups();
    const QRectF viewInWindow = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
    const QPointF centre(view->window()->width() / 2.0, view->window()->height() / 2.0);
    // The view in the grid's points, two bubbles wider all round.
    const double pitch = HiveView::cellSize + HiveView::itemSpacing;
    const QRectF reach =
        grid->mapRectFromScene(viewInWindow).adjusted(-2 * pitch, -2 * pitch, 2 * pitch, 2 * pitch);
    for (QQuickItem* cell : cells(view)) {
        QQuickItem* slot = cell->parentItem();
        const QUuid id(slot->property("groupId").toString());
        qsizetype index = 0;
        while (index < groups.size() && groups.at(index).id != id)
            ++index;
        QVERIFY2(index < groups.size(), "a bubble of a group in the list");
        QVERIFY2(built.isEmpty() || index > *std::max_element(built.begin(), built.end()),
                 "drawn after every bubble before it in grid order");
        built.insert(index);
        const QPointF place = HiveView::slotPosition(columns, index);
        const double shift = (index / columns) % 2 == 0 ? 58 : 0;
        const QByteArray where = QByteArray::number(index);
        QVERIFY2(slot->mapToItem(grid, QPointF(0, 0)) == place, where);
        QVERIFY2(cell->x() == shift, where);
        QVERIFY2(reach.intersects(QRectF(place, QSizeF(100 + shift, 100))),
                 where + " lies far from the view");
        QVERIFY2(cell->scale() == HiveView::cellScale(groups, id,
                                                      slot->mapRectToScene(QRectF(0, 0, 100, 100)),
                                                      QSizeF(100, 100), centre),
                 where);
    }
    for (qsizetype index = 0; index < groups.size(); ++index) {
        const QRectF inWindow =
            grid->mapRectToScene(QRectF(HiveView::slotPosition(columns, index), QSizeF(100, 100)));
        QVERIFY2(!inWindow.intersects(viewInWindow) || built.contains(index),
                 QByteArray::number(index) + " shows in the view and has a bubble");
    }
}

// A left-button drag by `by` in small steps, as a hand makes it.
void drag(QQuickWindow* window, QPoint from, QPoint by) {
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    const int steps = 10;
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(window, from + by * i / steps);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + by);
}

} // namespace

class HiveViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsABubblePerSenderInAHoneycomb() {
        HiveWorld world(people());
        world.answer(messages(10));
        ViewHarness harness;
        QQuickItem* view =
            harness.load(viewURL, {{"viewModel", QVariant::fromValue(&world.viewModel())}}, QSize(600, 800));
        QVERIFY(view);
        // Showing the view fetches; the new list regrids to four columns.
        QTRY_COMPARE_WITH_TIMEOUT(cells(view).size(), 10, 10000);
        QCOMPARE(world.reader().calls, 1);
        QTRY_COMPARE_WITH_TIMEOUT(harness.find("grid")->property("columns").toInt(), 4, 10000);
        harness.settle();

        // Grid order: most messages first. Rows 0 and 2 are shifted right by 58.
        const QList<QQuickItem*> shown = cells(view);
        QCOMPARE(shown.at(0)->property("contactName").toString(), QStringLiteral("Jo March"));
        QCOMPARE(shown.at(0)->x(), 58.0);
        QCOMPARE(shown.at(4)->x(), 0.0);
        QCOMPARE(shown.at(8)->x(), 58.0);
        // Side by side 116 apart, rows 116 apart.
        QCOMPARE(shown.at(1)->parentItem()->x() - shown.at(0)->parentItem()->x(), 116.0);
        QCOMPARE(shown.at(4)->parentItem()->y() - shown.at(0)->parentItem()->y(), 116.0);

        // Photo or initials, and the count on the badge.
        QQuickItem* jo = cellNamed(view, QStringLiteral("Jo March"));
        QVERIFY(!child(jo, "photo")->isVisible());
        QVERIFY(child(jo, "initials")->isVisible());
        QCOMPARE(child(jo, "initials")->property("text").toString(), QStringLiteral("JM"));
        QCOMPARE(child(lookOf(jo), "badge")->property("text").toString(), QStringLiteral("10"));
        QQuickItem* ada = cellNamed(view, QStringLiteral("Ada Lovelace"));
        QVERIFY(child(ada, "photo")->isVisible());
        QCOMPARE(child(ada, "photo")->property("status").toInt(), kImageReady);
        QVERIFY(!child(ada, "initials")->isVisible());
        QCOMPARE(child(lookOf(ada), "badge")->property("text").toString(), QStringLiteral("1"));
        QCOMPARE(child(ada, "hitBox")->width(), 118.0);
    }

    void bubblesShrinkTowardsTheBorderAndFollowThePan() {
        HiveWorld world(people());
        world.answer(messages(10));
        ViewHarness harness;
        QQuickItem* view =
            harness.load(viewURL, {{"viewModel", QVariant::fromValue(&world.viewModel())}}, QSize(600, 800));
        QTRY_COMPARE_WITH_TIMEOUT(cells(view).size(), 10, 10000);
        harness.settle();

        // Every bubble's scale is the fisheye at its slot, measured in the window.
        const QPointF centre(300, 400);
        for (QQuickItem* cell : cells(view)) {
            QQuickItem* slot = cell->parentItem();
            const QRectF frame = slot->mapRectToScene(QRectF(0, 0, 100, 100));
            const double expected = HiveView::cellScale(world.viewModel().messageGroups(),
                                                        QUuid(slot->property("groupId").toString()), frame,
                                                        QSizeF(100, 100), centre);
            QCOMPARE(cell->scale(), expected);
        }

        // Panned far to the right, the rightmost bubbles pass the border and grow again,
        // the leftmost come near the centre.
        QQuickItem* last = cells(view).at(3);
        const double before = last->scale();
        drag(harness.window(), QPoint(300, 400), QPoint(250, 0));
        QTRY_VERIFY_WITH_TIMEOUT(last->scale() != before, 10000);
        QQuickItem* slot = last->parentItem();
        QCOMPARE(last->scale(),
                 HiveView::cellScale(world.viewModel().messageGroups(),
                                     QUuid(slot->property("groupId").toString()),
                                     slot->mapRectToScene(QRectF(0, 0, 100, 100)), QSizeF(100, 100), centre));
    }

    void dragsPanAndShortOnesDoNot() {
        auto workspace = std::make_shared<RecordingWorkspace>();
        Dependencies::Override<WorkspaceKey> useWorkspace(workspace);
        HiveWorld world(people());
        world.answer(messages(4));
        ViewHarness harness;
        QVERIFY(
            harness.load(viewURL, {{"viewModel", QVariant::fromValue(&world.viewModel())}}, QSize(600, 800)));
        QQuickItem* grid = harness.find("gridContent");
        QTRY_COMPARE_WITH_TIMEOUT(cells(harness.root()).size(), 4, 10000);

        drag(harness.window(), QPoint(100, 700), QPoint(100, 0));
        QTRY_COMPARE_WITH_TIMEOUT(grid->position(), QPointF(100, 0), 10000);
        drag(harness.window(), QPoint(100, 700), QPoint(30, -20));
        QTRY_COMPARE_WITH_TIMEOUT(grid->position(), QPointF(130, -20), 10000);

        // Less than the minimum distance: a click, not a pan.
        drag(harness.window(), QPoint(100, 700), QPoint(6, 6));
        harness.settle();
        QCOMPARE(grid->position(), QPointF(130, -20));

        // Started on a bubble, a drag pans all the same and opens nothing.
        drag(harness.window(), centreOf(cells(harness.root()).at(0)), QPoint(-40, 0));
        QTRY_COMPARE_WITH_TIMEOUT(grid->position(), QPointF(90, -20), 10000);
        harness.settle();
        QVERIFY(workspace->openedLinks().isEmpty());
    }

    void ctrlWheelZooms() {
        HiveWorld world(people());
        ViewHarness harness;
        QVERIFY(
            harness.load(viewURL, {{"viewModel", QVariant::fromValue(&world.viewModel())}}, QSize(600, 800)));
        QQuickItem* grid = harness.find("gridContent");
        const QPointF at(300, 400);
        QWheelEvent zoomIn(at, harness.window()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                           Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(harness.window(), &zoomIn);
        QTRY_COMPARE_WITH_TIMEOUT(grid->scale(), 1.1, 10000);
        // Without Ctrl the wheel does not zoom.
        QWheelEvent scroll(at, harness.window()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(harness.window(), &scroll);
        harness.settle();
        QCOMPARE(grid->scale(), 1.1);
    }

    void clickingABubbleOpensTheConversation() {
        auto workspace = std::make_shared<RecordingWorkspace>();
        Dependencies::Override<WorkspaceKey> useWorkspace(workspace);
        HiveWorld world(people());
        world.answer(messages(4));
        ViewHarness harness;
        QQuickItem* view =
            harness.load(viewURL, {{"viewModel", QVariant::fromValue(&world.viewModel())}}, QSize(600, 800));
        QTRY_COMPARE_WITH_TIMEOUT(cells(view).size(), 4, 10000);
        harness.settle();

        harness.click(cellNamed(view, QStringLiteral("Cy Twombly")));
        QTRY_COMPARE_WITH_TIMEOUT(workspace->openedLinks(), QStringList{"sms://" + phone(2) + "?"}, 10000);

        // Just outside the bubble, inside its hit box, still opens it.
        QQuickItem* bob = cellNamed(view, QStringLiteral("Bob Stone"));
        const QPoint edge = bob->mapToScene(QPointF(-6, 50)).toPoint();
        QTest::mouseClick(harness.window(), Qt::LeftButton, Qt::NoModifier, edge);
        QTRY_COMPARE_WITH_TIMEOUT(workspace->openedLinks().size(), 2, 10000);
        QCOMPARE(workspace->openedLinks().last(), "sms://" + phone(1) + "?");
    }

    void whereHitBoxesOverlapOnlyTheBubbleOnTopTakesTheClick() {
        auto workspace = std::make_shared<RecordingWorkspace>();
        Dependencies::Override<WorkspaceKey> useWorkspace(workspace);
        HiveWorld world(people());
        world.answer(messages(4));
        ViewHarness harness;
        QQuickItem* view =
            harness.load(viewURL, {{"viewModel", QVariant::fromValue(&world.viewModel())}}, QSize(600, 800));
        QTRY_COMPARE_WITH_TIMEOUT(cells(view).size(), 4, 10000);
        harness.settle();

        // The first bubble of row 0 (shifted right) and the first of row 1, drawn after it.
        QQuickItem* below = cells(view).at(0);
        QQuickItem* above = cells(view).at(2);
        const auto hitBoxInWindow = [](QQuickItem* cell) {
            QQuickItem* box = child(cell, "hitBox");
            return box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        };
        const QRectF both = hitBoxInWindow(below) & hitBoxInWindow(above);
        const QPoint point = both.center().toPoint();
        QVERIFY2(both.contains(point) && QRectF(0, 0, 600, 800).contains(point),
                 "the hit boxes overlap at a point of the window");
        // Outside both bubbles: the overlap lies in the ring around them.
        QVERIFY(!below->mapRectToScene(QRectF(0, 0, 100, 100)).contains(point));
        QVERIFY(!above->mapRectToScene(QRectF(0, 0, 100, 100)).contains(point));

        const auto linkOf = [&world](QQuickItem* cell) {
            const QUuid id(cell->parentItem()->property("groupId").toString());
            for (const MessageGroup& group : world.viewModel().messageGroups())
                if (group.id == id)
                    return "sms://" + group.sender + "?";
            return QString();
        };
        QTest::mouseClick(harness.window(), Qt::LeftButton, Qt::NoModifier, point);
        QTRY_VERIFY_WITH_TIMEOUT(!workspace->openedLinks().isEmpty(), 10000);
        harness.settle();
        QCOMPARE(workspace->openedLinks(), QStringList{linkOf(above)});

        // The context menu too: it opens once, on the top bubble.
        auto* state = view->findChild<HiveViewState*>();
        QSignalSpy menuRequests(state, &HiveViewState::menuRequested);
        QTest::mouseClick(harness.window(), Qt::RightButton, Qt::NoModifier, point);
        harness.settle();
        QTRY_VERIFY_WITH_TIMEOUT(
            harness.findObject(QStringLiteral("cellContextMenu"))->property("visible").toBool(), 10000);
        QCOMPARE(menuRequests.count(), 1);
        QVERIFY(state->menuGroup());
        QCOMPARE(state->menuGroup()->id, QUuid(above->parentItem()->property("groupId").toString()));
    }

    void ghostDismissesTheMessagesOfTheBubbleItWasOpenedOn_data() {
        QTest::addColumn<bool>("refresh");
        // What the reader answers from the new list on.
        QTest::addColumn<QList<Message>>("waiting");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("no new list while the menu is open")
            << false << messages(4) << QStringList{"Ada Lovelace", "Bob Stone", "Cy Twombly"};
        // Every list published makes new groups, with new ids.
        QTest::newRow("the same messages published again")
            << true << messages(4) << QStringList{"Ada Lovelace", "Bob Stone", "Cy Twombly"};
        QTest::newRow("a message from someone new")
            << true << (messages(4) << message(11, phone(4), 200))
            << QStringList{"Ada Lovelace", "Bob Stone", "Cy Twombly", "Ed Wood"};
        // What she wrote after the menu opened was not on the bubble: it stays, alone.
        QTest::newRow("a new message from her")
            << true << (messages(4) << message(11, phone(3), 200))
            << QStringList{"Ada Lovelace", "Bob Stone", "Cy Twombly", "Di Fox"};
    }
    void ghostDismissesTheMessagesOfTheBubbleItWasOpenedOn() {
        QFETCH(bool, refresh);
        QFETCH(QList<Message>, waiting);
        QFETCH(QStringList, left);
        HiveWorld world(people());
        world.answer(messages(4));
        ViewHarness harness;
        QQuickItem* view =
            harness.load(viewURL, {{"viewModel", QVariant::fromValue(&world.viewModel())}}, QSize(600, 800));
        QTRY_COMPARE_WITH_TIMEOUT(cells(view).size(), 4, 10000);
        harness.settle();

        QQuickItem* di = cellNamed(view, QStringLiteral("Di Fox"));
        QTest::mouseClick(harness.window(), Qt::RightButton, Qt::NoModifier, centreOf(di));
        QObject* menu = harness.findObject(QStringLiteral("cellContextMenu"));
        QTRY_VERIFY_WITH_TIMEOUT(menu->property("opened").toBool(), 10000);
        auto* ghost = menu->findChild<QQuickItem*>(QStringLiteral("ghostItem"));
        QVERIFY(ghost);
        QCOMPARE(ghost->property("text").toString(), QStringLiteral("GHOST"));
        if (refresh) {
            const QList<MessageGroup> before = world.viewModel().messageGroups();
            world.fetch(waiting);
            for (const MessageGroup& group : world.viewModel().messageGroups())
                QVERIFY(!before.contains(group));
            harness.settle();
            QVERIFY(menu->property("opened").toBool());
        }
        QSignalSpy published(&world.viewModel(), &HiveViewModel::messageGroupsChanged);
        harness.click(ghost);

        // Every message of Di the bubble showed (the four of phone 3) is dismissed
        // and the grid refetches without them.
        QTRY_COMPARE_WITH_TIMEOUT(world.fetcher().dismissedMessageIDs(), (QSet<std::int64_t>{7, 8, 9, 10}),
                                  10000);
        QTRY_VERIFY_WITH_TIMEOUT(!published.isEmpty(), 10000);
        const auto names = [view] {
            QStringList result;
            for (QQuickItem* cell : cells(view))
                result.append(cell->property("contactName").toString());
            result.sort();
            return result;
        };
        QTRY_COMPARE_WITH_TIMEOUT(names(), left, 10000);
        if (QQuickItem* diAgain = cellNamed(view, QStringLiteral("Di Fox")))
            QCOMPARE(lookOf(diAgain)->property("messageCount").toInt(), 1);
    }

    void aPressOnABubbleThatOutlivesTheHiveEndsQuietly_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("a click") << Qt::LeftButton;
        QTest::newRow("a right-click") << Qt::RightButton;
    }
    void aPressOnABubbleThatOutlivesTheHiveEndsQuietly() {
        QFETCH(Qt::MouseButton, button);
        auto workspace = std::make_shared<RecordingWorkspace>();
        Dependencies::Override<WorkspaceKey> useWorkspace(workspace);
        HiveWorld world(people());
        world.answer(messages(4));
        ViewHarness harness;
        // The hive as the window holds it: a tab that another tab's choice takes down.
        QVERIFY(harness.loadText(R"(
import QtQuick
import VELK.Hive
Item {
    id: host
    required property HiveViewModel hiveViewModel
    property bool hiveChosen: true
    Repeater {
        model: host.hiveChosen ? 1 : 0
        delegate: HiveView {
            objectName: "hiveView"
            width: 600
            height: 800
            viewModel: host.hiveViewModel
        }
    }
}
)",
                                 {{"hiveViewModel", QVariant::fromValue(&world.viewModel())}},
                                 QSize(600, 800)));
        QPointer<QQuickItem> hive = harness.find("hiveView");
        QTRY_COMPARE_WITH_TIMEOUT(cells(hive).size(), 4, 10000);
        harness.settle();
        QSignalSpy menuRequests(hive->findChild<HiveViewState*>(), &HiveViewState::menuRequested);

        // Pressed, the hive leaves the window before the release; the bubble, out of
        // the window, is deleted only later, and the release comes to it first.
        const QPoint bubble = centreOf(cellNamed(hive, QStringLiteral("Cy Twombly")));
        QTest::mousePress(harness.window(), button, Qt::NoModifier, bubble);
        harness.root()->setProperty("hiveChosen", false);
        QVERIFY(hive && !hive->window());
        QTest::mouseRelease(harness.window(), button, Qt::NoModifier, bubble);
        QTRY_VERIFY_WITH_TIMEOUT(!hive, 10000);
        QVERIFY(workspace->openedLinks().isEmpty());
        QCOMPARE(menuRequests.count(), 0);
    }

    void buildsOnlyTheBubblesNearThePartInView() {
        const int count = 400;
        HiveWorld world(crowd(count));
        world.answer(oneEach(count));
        ViewHarness harness;
        QQuickItem* view =
            harness.load(viewURL, {{"viewModel", QVariant::fromValue(&world.viewModel())}}, QSize(600, 800));
        QQuickItem* grid = harness.find("grid");
        QTRY_COMPARE_WITH_TIMEOUT(grid->property("columns").toInt(), 20, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!cells(view).isEmpty(), 10000);
        harness.settle();
        QSet<qsizetype> atFirst;
        verifyBuiltNearTheView(view, world.viewModel(), atFirst);
        if (QTest::currentTestFailed())
            return;
        // The middle of a 20 by 20 grid, and a bubble more around it.
        QVERIFY(atFirst.contains(10 * 20 + 10));
        QVERIFY(atFirst.size() < count / 3);

        // Panned three bubbles up and left: those coming into view are built, those
        // left behind are gone.
        QQuickItem* content = harness.find("gridContent");
        drag(harness.window(), QPoint(450, 600), QPoint(-348, -348));
        QTRY_COMPARE_WITH_TIMEOUT(content->position(), QPointF(-348, -348), 10000);
        harness.settle();
        QSet<qsizetype> panned;
        verifyBuiltNearTheView(view, world.viewModel(), panned);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!(panned - atFirst).isEmpty());
        QVERIFY(!(atFirst - panned).isEmpty());

        // Zoomed out: more of the grid shows, and more bubbles exist.
        for (int notch = 0; notch < 4; ++notch) {
            const QPointF at(300, 400);
            QWheelEvent zoomOut(at, harness.window()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                                Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(harness.window(), &zoomOut);
        }
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(content->scale() - 0.6) < 1e-9, 10000);
        harness.settle();
        QSet<qsizetype> zoomed;
        verifyBuiltNearTheView(view, world.viewModel(), zoomed);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(zoomed.size() > panned.size());

        // A larger window shows more again, and its centre moves the fisheye.
        harness.window()->resize(900, 900);
        view->setSize(QSizeF(900, 900));
        harness.settle();
        QSet<qsizetype> resized;
        verifyBuiltNearTheView(view, world.viewModel(), resized);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(resized.size() > zoomed.size());
    }

    void bubblesHaveNoLayersOfTheirOwnAndSharePictures() {
        // Ada and Cy have the same photo, Ed another; the others none.
        QList<Person> crowd = people();
        crowd[2].photo = crowd[0].photo;
        QList<Message> waiting;
        for (int i = 0; i < 10; ++i)
            waiting.append(message(i + 1, phone(i), 10.0 + i));
        HiveWorld world(crowd);
        world.answer(waiting);
        ViewHarness harness;
        QQuickItem* view =
            harness.load(viewURL, {{"viewModel", QVariant::fromValue(&world.viewModel())}}, QSize(600, 800));
        QTRY_COMPARE_WITH_TIMEOUT(cells(view).size(), 10, 10000);
        harness.settle();

        for (QQuickItem* cell : cells(view)) {
            const QStringList layers = layersIn(cell, cell);
            QVERIFY2(layers.isEmpty(), qPrintable(cell->property("contactName").toString() + ": " +
                                                  layers.join(QStringLiteral(", "))));
        }

        // One picture, and so one texture, for each distinct photo.
        const auto photo = [view](const char* name) {
            return child(cellNamed(view, QString::fromLatin1(name)), "photo");
        };
        const auto source = [](QQuickItem* image) { return image->property("source").toUrl(); };
        const auto texture = [](QQuickItem* image) {
            QSGTextureProvider* provider = image->textureProvider();
            return provider ? provider->texture() : nullptr;
        };
        QCOMPARE(source(photo("Ada Lovelace")), source(photo("Cy Twombly")));
        QVERIFY(source(photo("Ada Lovelace")) != source(photo("Ed Wood")));
        QVERIFY(texture(photo("Ada Lovelace")));
        QCOMPARE(texture(photo("Ada Lovelace")), texture(photo("Cy Twombly")));
        QVERIFY(texture(photo("Ada Lovelace")) != texture(photo("Ed Wood")));

        // One look and one shadow for every bubble alike: a photo or not, and one
        // message on the badge.
        QSet<QUrl> shadows;
        QSet<QQuickItem*> looks;
        for (QQuickItem* cell : cells(view)) {
            QQuickItem* shadow = child(cell, "shadow");
            QCOMPARE(shadow->property("status").toInt(), kImageReady);
            shadows.insert(source(shadow));
            looks.insert(lookOf(cell));
        }
        QCOMPARE(shadows.size(), 2);
        QCOMPARE(looks.size(), 2);
        QCOMPARE(view->findChild<HiveViewState*>()->looks()->count(), 2);
        QCOMPARE(lookOf(cellNamed(view, QStringLiteral("Ada Lovelace"))),
                 lookOf(cellNamed(view, QStringLiteral("Ed Wood"))));
        QCOMPARE(texture(child(cellNamed(view, QStringLiteral("Bob Stone")), "shadow")),
                 texture(child(cellNamed(view, QStringLiteral("Jo March")), "shadow")));
    }

    void slotsAreWhereAWholeGridPutsThem_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("count");
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("a short last row") << 2 << 3;
        QTest::newRow("square") << 3 << 9;
        QTest::newRow("ten in four columns") << 4 << 10;
        // The columns of an earlier, longer list until the view regrids.
        QTest::newRow("fewer bubbles than columns") << 5 << 3;
        QTest::newRow("none") << 5 << 0;
    }
    void slotsAreWhereAWholeGridPutsThem() {
        QFETCH(int, columns);
        QFETCH(int, count);
        ViewHarness harness;
        QVERIFY(harness.loadText(R"(
import QtQuick
Item {
    id: root
    required property int columns
    required property int count
    Grid {
        objectName: "reference"
        columns: root.columns
        columnSpacing: 16
        rowSpacing: 16
        Repeater {
            objectName: "bubbles"
            model: root.count
            delegate: Item { width: 100; height: 100 }
        }
    }
}
)",
                                 {{"columns", columns}, {"count", count}}));
        harness.settle();
        QQuickItem* reference = harness.find("reference");
        QCOMPARE(reference->size(), HiveView::gridSize(columns, count));
        QObject* bubbles = harness.findObject(QStringLiteral("bubbles"));
        for (int i = 0; i < count; ++i) {
            QQuickItem* bubble = nullptr;
            QMetaObject::invokeMethod(bubbles, "itemAt", Q_RETURN_ARG(QQuickItem*, bubble), Q_ARG(int, i));
            QVERIFY(bubble);
            QCOMPARE(bubble->position(), HiveView::slotPosition(columns, i));
        }
    }

    void regridsWhenTheListChanges() {
        HiveWorld world(people());
        world.answer(messages(10));
        ViewHarness harness;
        QVERIFY(
            harness.load(viewURL, {{"viewModel", QVariant::fromValue(&world.viewModel())}}, QSize(600, 800)));
        QQuickItem* grid = harness.find("grid");
        QTRY_COMPARE_WITH_TIMEOUT(grid->property("columns").toInt(), 4, 10000);
        world.fetch(messages(3));
        QTRY_COMPARE_WITH_TIMEOUT(grid->property("columns").toInt(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(cells(harness.root()).size(), 3, 10000);
    }
};

VELK_GUI_TEST_MAIN(HiveViewTest)
#include "tst_hiveview.moc"
