#include "contactphoto.h"
#include "hivefixtures.h"
#include "hiveviewstate.h"
#include "viewharness.h"
#include "workspace.h"

#include <QQuickWindow>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(ZULKit_UIPlugin)
Q_IMPORT_QML_PLUGIN(VELK_HivePlugin)

using namespace GroupingFixtures;
using namespace HiveFixtures;

namespace {

const QUrl viewURL(QStringLiteral("qrc:/VELK/Hive/HiveView.qml"));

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

        // Photo or initials, and the count on the badge. (The photo is drawn through
        // the shadow, so its own item is never shown.)
        QQuickItem* jo = cellNamed(view, QStringLiteral("Jo March"));
        QVERIFY(child<ContactPhoto>(jo, "photo")->image().isNull());
        QVERIFY(child(jo, "initials")->isVisible());
        QCOMPARE(child(jo, "initials")->property("text").toString(), QStringLiteral("JM"));
        QCOMPARE(child(jo, "badge")->property("text").toString(), QStringLiteral("10"));
        QQuickItem* ada = cellNamed(view, QStringLiteral("Ada Lovelace"));
        QVERIFY(!child<ContactPhoto>(ada, "photo")->image().isNull());
        QVERIFY(!child(ada, "initials")->isVisible());
        QCOMPARE(child(ada, "badge")->property("text").toString(), QStringLiteral("1"));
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

        // The context menu too: one, the top bubble's.
        QTest::mouseClick(harness.window(), Qt::RightButton, Qt::NoModifier, point);
        harness.settle();
        QList<QObject*> opened;
        for (QQuickItem* cell : cells(view))
            for (QObject* menu :
                 cell->parentItem()->findChildren<QObject*>(QStringLiteral("cellContextMenu")))
                if (menu->property("visible").toBool())
                    opened.append(menu);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first()->parent(), above->parentItem());
    }

    void ghostDismissesTheSender() {
        HiveWorld world(people());
        world.answer(messages(4));
        ViewHarness harness;
        QQuickItem* view =
            harness.load(viewURL, {{"viewModel", QVariant::fromValue(&world.viewModel())}}, QSize(600, 800));
        QTRY_COMPARE_WITH_TIMEOUT(cells(view).size(), 4, 10000);
        harness.settle();

        QQuickItem* di = cellNamed(view, QStringLiteral("Di Fox"));
        QTest::mouseClick(harness.window(), Qt::RightButton, Qt::NoModifier, centreOf(di));
        QObject* menu = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (QQuickItem* cell : cells(view))
                    for (QObject* candidate :
                         cell->parentItem()->findChildren<QObject*>(QStringLiteral("cellContextMenu")))
                        if (candidate->property("opened").toBool())
                            menu = candidate;
                return menu != nullptr;
            }(),
            10000);
        auto* ghost = menu->findChild<QQuickItem*>(QStringLiteral("ghostItem"));
        QVERIFY(ghost);
        QCOMPARE(ghost->property("text").toString(), QStringLiteral("GHOST"));
        harness.click(ghost);

        // Every message of Di (the four of phone 3) is dismissed and the grid refetches without her.
        QTRY_COMPARE_WITH_TIMEOUT(world.fetcher().dismissedMessageIDs(), (QSet<std::int64_t>{7, 8, 9, 10}),
                                  10000);
        QTRY_COMPARE_WITH_TIMEOUT(cells(view).size(), 3, 10000);
        QVERIFY(!cellNamed(view, QStringLiteral("Di Fox")));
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
