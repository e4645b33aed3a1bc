/*
 * Qt Test cases for the hive view's state. They cover how drags, pinches, magnify gestures and
 * wheel notches move and scale the grid, how the grid's columns and visible cells follow the
 * fetched message groups, and how bubble actions reach the workspace and the fetcher. Most cases
 * build a HiveWorld from the fixtures, fetch messages into its view model, then attach a
 * HiveViewState with setViewModel and observe it through getters, signal spies and captured
 * console lines. HiveCellsModel is also driven on its own with reset and show, under
 * QAbstractItemModelTester, to check that its rows change one by one. The last cases check the
 * helpers for initials, phone characters, badge text, shadow images and photo placement.
 */
#include "bubbleshadow.h"
#include "console.h"
#include "contactcell.h"
#include "contactcellstate.h"
#include "contactphoto.h"
#include "hivefixtures.h"
#include "hiveviewstate.h"
#include "workspace.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <algorithm>

using namespace GroupingFixtures;
using namespace HiveFixtures;

namespace {

// Three distinct senders; the tests compare them with group senders and with the sms link built
// from Bob's number.
const QString kAda = QStringLiteral("+15555550100");
const QString kBob = QStringLiteral("+15555550111");
const QString kCy = QStringLiteral("+15555550122");

// Ada alone has a photo and Cy has an empty last name, so the cells can take both the photo path
// and the initials path.
QList<Person> people() {
    return {{"Ada", "Lovelace", kAda, portrait(1)}, {"Bob", "Stone", kBob, {}}, {"Cy", "", kCy, {}}};
}

// Linear search of the current groups by sender; qFatal stops the run when the sender has no
// group, so callers need not check.
const MessageGroup& groupOf(const HiveViewModel& model, const QString& sender) {
    for (const MessageGroup& group : model.messageGroups())
        if (group.sender == sender)
            return group;
    qFatal("no group for the sender");
}

// Braces are stripped because the cells' group id role and the state's bubble actions use that
// form, as the comparisons below show.
QString idOf(const HiveViewModel& model, const QString& sender) {
    return groupOf(model, sender).id.toString(QUuid::WithoutBraces);
}

} // namespace

// Cases build their own state and fixtures, but HiveView's grid item count and columns are static
// and carry over to cases that do not set them.
class HiveViewStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Within one drag each translation replaces the last rather than adding to it: 60 then 100
    // leaves 100, not 160. Ending the drag stores the offset in the buffer, and the next drag's
    // 30,-20 is added to that, giving 130,-20.
    void dragsAddToWhereTheLastOneEnded() {
        HiveViewState state;
        state.dragChanged(QPointF(60, 0));
        state.dragChanged(QPointF(100, 0));
        QCOMPARE(state.contentOffset(), QPointF(100, 0));
        state.dragEnded();
        QCOMPARE(state.offsetBuffer(), QPointF(100, 0));

        state.dragChanged(QPointF(30, -20));
        QCOMPARE(state.contentOffset(), QPointF(130, -20));
        state.dragEnded();
        QCOMPARE(state.offsetBuffer(), QPointF(130, -20));
    }

    // dragUpdated counts only between setDragging(true) and setDragging(false); ending the drag
    // moves 40,40 into the buffer, and the later 0,0 update, which arrives with dragging off,
    // leaves the offset there.
    void handlerReportsCountOnlyWhileTheDragRuns() {
        HiveViewState state;
        // The handler's translation as it resets after a drag: not a drag.
        state.dragUpdated(QVector2D(40, 40));
        QCOMPARE(state.contentOffset(), QPointF());
        state.setDragging(true);
        state.dragUpdated(QVector2D(40, 40));
        state.setDragging(false);
        QCOMPARE(state.offsetBuffer(), QPointF(40, 40));
        state.dragUpdated(QVector2D(0, 0));
        QCOMPARE(state.contentOffset(), QPointF(40, 40));
    }

    // The current scale is the magnification less one, held between -0.5 and 1: 2.5 gives 1.5,
    // capped to 1, and 0.2 gives -0.8, raised to -0.5. The console shows the raw magnification,
    // while the final scale shows the capped value.
    void pinchesAreBoundedAndKept_data() {
        QTest::addColumn<double>("magnification");
        QTest::addColumn<double>("current");
        QTest::addColumn<QString>("detected");
        QTest::addColumn<QString>("final");
        QTest::newRow("2.5: at most one more") << 2.5 << 1.0 << "2.5"
                                               << "2.0";
        QTest::newRow("0.2: at most half less") << 0.2 << -0.5 << "0.2"
                                                << "0.5";
        QTest::newRow("exactly half less") << 0.5 << -0.5 << "0.5"
                                           << "0.5";
        QTest::newRow("1.25") << 1.25 << 0.25 << "1.25"
                              << "1.25";
        // An unchanged magnification prints as 1.0, so whole values keep one decimal.
        QTest::newRow("none") << 1.0 << 0.0 << "1.0"
                              << "1.0";
    }
    // During the gesture gridScale already applies the current scale; ending it folds that scale
    // into finalScale and prints exactly three lines in this order.
    void pinchesAreBoundedAndKept() {
        QFETCH(double, magnification);
        QFETCH(double, current);
        QFETCH(QString, detected);
        QFETCH(QString, final);
        HiveViewState state;
        ConsoleCapture console;
        state.magnifyChanged(magnification);
        QCOMPARE(state.currentScale(), current);
        QCOMPARE(state.gridScale(), 1 + current);
        QCOMPARE(console.lines(), QStringList{"Magnify gesture detected: " + detected});

        // Cleared so that the end's lines are checked on their own.
        console.clear();
        state.magnifyEnded();
        QCOMPARE(state.currentScale(), 0.0);
        QCOMPARE(state.finalScale(), 1 + current);
        QCOMPARE(console.lines(), (QStringList{"Magnify gesture ended", "Final scale updated to: " + final,
                                               "Current scale reset to 0"}));
    }

    void pinchesStopAtTheFloorAndTheEndOfAPinchEndsIt() {
        HiveViewState state;
        ConsoleCapture console;
        state.pinchUpdated(0.1); // not pinching: ignored
        QVERIFY(console.lines().isEmpty());
        // Each pinch halves at most: 1, 0.5, then the floor, where the next one leaves it.
        const QList<double> kept = {0.5, 0.1, 0.1};
        // Trace: the first pinch draws max(0.1, 1 - 0.5) = 0.5 and keeps 0.5; the second draws
        // max(0.1, 0) = 0.1 and keeps 0.1; the third stays at 0.1.
        for (double expected : kept) {
            state.setPinching(true);
            state.pinchUpdated(0.1);
            // While the pinch runs the grid is drawn no smaller than the floor either.
            QCOMPARE(state.gridScale(), std::max(0.1, state.finalScale() - 0.5));
            // Ending the pinch is what folds it into finalScale, so the check above still compared
            // against the scale kept by the previous pinch.
            state.setPinching(false);
            QCOMPARE(state.finalScale(), expected);
            QCOMPARE(state.gridScale(), expected);
        }
        QCOMPARE(state.currentScale(), 0.0);
        // Each pinch prints four lines (detected, ended, final, reset), so three pinches give 12,
        // with the final lines at 2, 6 and 10.
        QCOMPARE(console.lines().size(), 12);
        QCOMPARE(console.lines().at(2), QStringLiteral("Final scale updated to: 0.5"));
        // What is printed is what is kept.
        QCOMPARE(console.lines().at(6), QStringLiteral("Final scale updated to: 0.1"));
        QCOMPARE(console.lines().at(10), QStringLiteral("Final scale updated to: 0.1"));
    }

    // Each notch of 120 down takes 0.1 off the final scale: four give 1 - 0.4 = 0.6, while ten or
    // thirteen would reach 0 or -0.3 and are held at 0.1; one notch back in from the floor then
    // gives 0.2.
    void wheelNotchesOutStopAtTheFloor_data() {
        QTest::addColumn<int>("out");
        QTest::addColumn<int>("in");
        QTest::addColumn<double>("scale");
        QTest::newRow("ten out: the floor, not nothing") << 10 << 0 << 0.1;
        QTest::newRow("thirteen out: the floor, not upside down") << 13 << 0 << 0.1;
        QTest::newRow("thirteen out, one back in") << 13 << 1 << 0.2;
        QTest::newRow("four out") << 4 << 0 << 0.6;
    }
    void wheelNotchesOutStopAtTheFloor() {
        QFETCH(int, out);
        QFETCH(int, in);
        QFETCH(double, scale);
        HiveViewState state;
        ConsoleCapture console;
        for (int notch = 0; notch < out; ++notch)
            state.wheelZoomed(QPoint(0, -120));
        for (int notch = 0; notch < in; ++notch)
            state.wheelZoomed(QPoint(0, 120));
        // Repeated tenths drift in binary, so the scale is compared within 1e-9 and printed on
        // failure.
        QVERIFY2(qAbs(state.finalScale() - scale) < 1e-9, qPrintable(QString::number(state.finalScale())));
        QVERIFY(state.finalScale() >= 0.1);
        QCOMPARE(state.gridScale(), state.finalScale());
        // The last line is the reset notice, so the one before it carries the final scale; 24 is
        // the length of its prefix, and the printed number must parse back to the kept value.
        const QString printed = console.lines().at(console.lines().size() - 2);
        QVERIFY(printed.startsWith(QStringLiteral("Final scale updated to: ")));
        QCOMPARE(printed.mid(24).toDouble(), state.finalScale());
    }

    // One notch in is reported as a 1.1 magnification. The -240 turn moves 1.1 to 0.9 as one
    // gesture, since two gestures of four lines each make the 8 lines; the horizontal delta prints
    // nothing.
    void ctrlWheelZoomsANotchAtATime() {
        HiveViewState state;
        ConsoleCapture console;
        state.wheelZoomed(QPoint(0, 120));
        QCOMPARE(state.finalScale(), 1.1);
        state.wheelZoomed(QPoint(0, -240));
        QCOMPARE(state.finalScale(), 0.9);
        state.wheelZoomed(QPoint(120, 0)); // sideways: nothing
        QCOMPARE(console.lines().size(), 8);
        QCOMPARE(console.lines().at(0), QStringLiteral("Magnify gesture detected: 1.1"));
    }

    // updateGridItems sets a shared count on HiveView, and the state starts from the 4 columns set
    // for 12 items. A fetch of three groups changes both the state's and HiveView's columns to 2
    // and emits columnsChanged once.
    void regridsWhenTheListChangesAfterTheViewWasBuilt() {
        HiveWorld world(people());
        world.fetch({message(1, kAda, 10)});
        HiveView::updateGridItems(12);
        HiveViewState state;
        state.setViewModel(&world.viewModel());
        // The columns the view was given, not those of the current list.
        QCOMPARE(state.columns(), 4);

        QSignalSpy regrid(&state, &HiveViewState::columnsChanged);
        world.fetch({message(1, kAda, 10), message(2, kBob, 11), message(3, kCy, 12)});
        QCOMPARE(regrid.count(), 1);
        QCOMPARE(state.columns(), 2);
        QCOMPARE(HiveView::columns(), 2);

        // Every fetch makes new groups: the same senders again still regrid.
        world.fetch({message(1, kAda, 10), message(2, kBob, 11), message(3, kCy, 12)});
        QCOMPARE(regrid.count(), 2);

        // A failed fetch keeps the groups, and so the grid.
        world.reader().fail = true;
        // Called on the fetcher directly, so the failing reader answers and the test waits until
        // that fetch has finished.
        TestSupport::await(world.fetcher().fetchMessageGroups());
        QCOMPARE(state.columns(), 2);
        QCOMPARE(regrid.count(), 2);

        // An empty list: one column; another empty one is no change.
        world.reader().fail = false;
        world.fetch({});
        QCOMPARE(state.columns(), 1);
        world.fetch({});
        // A count of 3 means the first empty list emitted and the second did not.
        QCOMPARE(regrid.count(), 3);
    }

    // Attaching the model alone does not read; each setShown(true) starts one fetch, which is
    // awaited with QTRY because it completes later.
    void everyShowingFetchesOnce() {
        HiveWorld world(people());
        world.answer({message(1, kAda, 10)});
        HiveViewState state;
        state.setViewModel(&world.viewModel());
        QCOMPARE(world.reader().calls, 0);
        state.setShown(true);
        QTRY_COMPARE_WITH_TIMEOUT(world.viewModel().messageGroups().size(), 1, 10000);
        QCOMPARE(world.reader().calls, 1);
        // Hiding does not read; showing again reads a second time.
        state.setShown(false);
        state.setShown(true);
        QTRY_COMPARE_WITH_TIMEOUT(world.reader().calls, 2, 10000);
    }

    void openingAndGhostingActOnTheGroupOfTheBubble() {
        // The override swaps the workspace dependency for this test's scope, so opened links can
        // be read back from the recording workspace.
        auto workspace = std::make_shared<RecordingWorkspace>();
        Dependencies::Override<WorkspaceKey> useWorkspace(workspace);
        HiveWorld world(people());
        world.fetch({message(1, kAda, 10), message(2, kBob, 11), message(3, kBob, 12)});
        HiveViewState state;
        state.setViewModel(&world.viewModel());

        ConsoleCapture console;
        state.openConversation(idOf(world.viewModel(), kBob));
        // Opening Bob's bubble asks the workspace for an sms link to his number and prints the
        // sender, then the link.
        QCOMPARE(workspace->openedLinks(), QStringList{"sms://+15555550111?"});
        QCOMPARE(console.lines(), (QStringList{kBob, "sms://+15555550111?"}));
        // A bubble of a list that is gone opens nothing.
        state.openConversation(QUuid::createUuid().toString(QUuid::WithoutBraces));
        QCOMPARE(workspace->openedLinks().size(), 1);

        // The menu asked for on Bob's bubble; its "GHOST" comes after a new list
        // (new groups, new ids) and a message from Bob that his bubble did not show.
        QSignalSpy menuRequests(&state, &HiveViewState::menuRequested);
        state.requestMenu(idOf(world.viewModel(), kBob));
        QCOMPARE(menuRequests.count(), 1);
        const QString idAtOpening = idOf(world.viewModel(), kBob);
        // Message 4 lands in Bob's new group but was not in the group the menu was opened on.
        world.fetch({message(1, kAda, 10), message(2, kBob, 11), message(3, kBob, 12), message(4, kBob, 13)});
        QVERIFY(idOf(world.viewModel(), kBob) != idAtOpening);
        const int calls = world.reader().calls;
        state.ghostMenuGroup();
        // Only messages 2 and 3, from the group seen when the menu was requested, are dismissed,
        // along with Bob as a group sender; a refetch follows, after which Bob's group holds just
        // message 4.
        QCOMPARE(world.fetcher().dismissedMessageIDs(), (QSet<std::int64_t>{2, 3}));
        QCOMPARE(world.fetcher().dismissedGroups(), QSet<QString>{kBob});
        QTRY_COMPARE_WITH_TIMEOUT(world.reader().calls, calls + 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(groupOf(world.viewModel(), kBob).messages.size(), 1, 10000);
        // Bob is still listed, with only his new message, and Ada comes first.
        QCOMPARE(senders(world.viewModel().messageGroups()), (QStringList{kAda, kBob}));
        QCOMPARE(world.viewModel().initialSortOrder(), QStringList{kAda + "_1"});

        // A bubble of a list that is gone opens no menu.
        state.requestMenu(idAtOpening);
        QCOMPARE(menuRequests.count(), 1);
    }

    // The cells model exists before any view model and is empty until a fetch;
    // QAbstractItemModelTester checks every signal it emits along the way.
    void cellsAreTheBubblesOfTheGroupsInTheirSlots() {
        HiveWorld world(people());
        HiveView::updateGridItems(4);
        HiveViewState state;
        HiveCellsModel* cells = state.cells();
        QAbstractItemModelTester tester(cells, QAbstractItemModelTester::FailureReportingMode::QtTest);
        state.setAreaSize(QSizeF(600, 800));
        state.setViewModel(&world.viewModel());
        QCOMPARE(cells->rowCount(), 0);

        world.fetch({message(1, kBob, 10), message(2, kAda, 11), message(3, kAda, 12), message(4, kCy, 13)});
        QCOMPARE(state.columns(), 2);
        // Slots step 116 apart on both axes, and the two-by-two grid measures 216 each way.
        QCOMPARE(state.gridSize(), QSizeF(216, 216));
        QCOMPARE(cells->rowCount(), 3);
        QCOMPARE(cells->count(), 3);
        // Grid order: most messages first; slot 2 opens the second row.
        const QModelIndex first = cells->index(0);
        QCOMPARE(first.data(HiveCellsModel::ContactNameRole).toString(), QStringLiteral("Ada Lovelace"));
        QCOMPARE(first.data(HiveCellsModel::GroupIdRole).toString(), idOf(world.viewModel(), kAda));
        // Ada's portrait reaches the image role; the sender in the second row has no photo, so its
        // image is null.
        QVERIFY(!first.data(HiveCellsModel::ContactImageRole).value<QImage>().isNull());
        QVERIFY(cells->index(1).data(HiveCellsModel::ContactImageRole).value<QImage>().isNull());
        QCOMPARE(first.data(HiveCellsModel::SlotXRole).toDouble(), 0.0);
        QCOMPARE(cells->index(1).data(HiveCellsModel::SlotXRole).toDouble(), 116.0);
        QCOMPARE(cells->index(2).data(HiveCellsModel::SlotXRole).toDouble(), 0.0);
        QCOMPARE(cells->index(2).data(HiveCellsModel::SlotYRole).toDouble(), 116.0);
        // Role names are what QML delegates bind to, so these exact names are checked.
        QCOMPARE(cells->roleNames().value(HiveCellsModel::ContactNameRole), QByteArray("contactName"));
        QCOMPARE(cells->roleNames().value(HiveCellsModel::SlotYRole), QByteArray("slotY"));

        // Panned out of sight: none; back: all again.
        state.dragChanged(QPointF(1000, 0));
        QCOMPARE(cells->rowCount(), 0);
        state.dragChanged(QPointF(0, 0));
        QCOMPARE(cells->rowCount(), 3);

        // An empty list removes every cell and collapses the grid to zero size.
        world.fetch({});
        QCOMPARE(cells->rowCount(), 0);
        QCOMPARE(state.gridSize(), QSizeF(0, 0));
    }

    // Slots are numbered row by row over 12 groups in 4 columns, so +1 is one column over and +4
    // one row down. For one column on, 0 and 4 leave, 2 and 6 arrive, and 1 and 5 stay put.
    void onlyTheBubblesThatComeOrGoChange_data() {
        QTest::addColumn<QList<qsizetype>>("before");
        QTest::addColumn<QList<qsizetype>>("after");
        QTest::newRow("panned one column on") << QList<qsizetype>{0, 1, 4, 5} << QList<qsizetype>{1, 2, 5, 6};
        QTest::newRow("panned one row on") << QList<qsizetype>{0, 1, 4, 5} << QList<qsizetype>{4, 5, 8, 9};
        QTest::newRow("zoomed out") << QList<qsizetype>{5} << QList<qsizetype>{0, 1, 2, 4, 5, 6, 8, 9, 10};
        QTest::newRow("zoomed in") << QList<qsizetype>{0, 1, 2, 4, 5, 6, 8, 9, 10} << QList<qsizetype>{5};
        QTest::newRow("from none") << QList<qsizetype>{} << QList<qsizetype>{3, 7};
        QTest::newRow("to none") << QList<qsizetype>{3, 7} << QList<qsizetype>{};
        QTest::newRow("elsewhere") << QList<qsizetype>{0, 1} << QList<qsizetype>{10, 11};
        QTest::newRow("unchanged") << QList<qsizetype>{2, 3} << QList<qsizetype>{2, 3};
    }
    void onlyTheBubblesThatComeOrGoChange() {
        QFETCH(QList<qsizetype>, before);
        QFETCH(QList<qsizetype>, after);
        QList<MessageGroup> groups;
        // Each group has its own sender, so every slot has a distinct id.
        for (int i = 0; i < 12; ++i)
            groups.append(group(QStringLiteral("+1555000%1").arg(i), {message(i + 1, kAda, 10)}));
        HiveCellsModel cells;
        QAbstractItemModelTester tester(&cells, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // reset takes the groups, the column count and the slots built at first.
        cells.reset(groups, 4, before);
        // Each row's group, to see that the rows that stay keep theirs.
        const auto ids = [&cells] {
            QStringList result;
            for (int row = 0; row < cells.rowCount(); ++row)
                result.append(cells.index(row).data(HiveCellsModel::GroupIdRole).toString());
            return result;
        };
        // A model reset would also pass the id check, so this spy shows that the change was made
        // through row removals and insertions alone.
        QSignalSpy reset(&cells, &QAbstractItemModel::modelReset);
        qsizetype removedRows = 0;
        connect(&cells, &QAbstractItemModel::rowsRemoved, this,
                [&removedRows](const QModelIndex&, int first, int last) { removedRows += last - first + 1; });
        qsizetype insertedRows = 0;
        connect(
            &cells, &QAbstractItemModel::rowsInserted, this,
            [&insertedRows](const QModelIndex&, int first, int last) { insertedRows += last - first + 1; });

        cells.show(after);
        QCOMPARE(cells.builtSlots(), after);
        QStringList expected;
        for (qsizetype slot : after)
            expected.append(groups.at(slot).id.toString(QUuid::WithoutBraces));
        QCOMPARE(ids(), expected);
        QCOMPARE(reset.count(), 0);
        qsizetype leaving = 0;
        for (qsizetype slot : before)
            leaving += after.contains(slot) ? 0 : 1;
        QCOMPARE(removedRows, leaving);
        // Inserted rows are the slots in after that were not already built: for one column on, 4 -
        // (4 - 2) = 2.
        QCOMPARE(insertedRows, after.size() - (before.size() - leaving));
    }

    // Sixty-four one-message senders give a grid larger than the 300x300 area, so at scale 1 only
    // some bubbles are built.
    void theEndOfAPinchKeepsTheBubblesItZoomedTo() {
        QList<Person> crowd;
        QList<Message> messages;
        for (int i = 0; i < 64; ++i) {
            // Zero-padded four-digit suffixes keep the 64 numbers distinct and of equal length.
            const QString phone = QStringLiteral("+1555444%1").arg(i, 4, 10, QLatin1Char('0'));
            crowd.append({QStringLiteral("P%1").arg(i), QStringLiteral("Q"), phone, {}});
            messages.append(message(i + 1, phone, 10.0 + i));
        }
        HiveWorld world(crowd);
        world.fetch(messages);
        HiveViewState state;
        state.setViewModel(&world.viewModel());
        state.setAreaSize(QSizeF(300, 300));
        const int near = state.cells()->rowCount();
        QVERIFY(near > 0 && near < 64);

        // Zoomed out by half: more bubbles come into view.
        ConsoleCapture console;
        state.setPinching(true);
        // A pinch of 0.5 from scale 1 lands exactly on the half-step limit, so 0.5 is also the
        // scale the end should keep.
        state.pinchUpdated(0.5);
        const QList<qsizetype> zoomedOut = state.cells()->builtSlots();
        QVERIFY(zoomedOut.size() > near);
        // Between its steps the end counts the pinch twice (down to the floor, where
        // every bubble is in view); what it ends on is the zoom of the pinch, and so
        // are the bubbles.
        QSignalSpy removed(state.cells(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(state.cells(), &QAbstractItemModel::modelReset);
        state.setPinching(false);
        QCOMPARE(state.gridScale(), 0.5);
        QCOMPARE(state.cells()->builtSlots(), zoomedOut);
        // No removals and no reset: the end does not tear down and rebuild the zoomed-out cells.
        QCOMPARE(removed.count(), 0);
        QCOMPARE(reset.count(), 0);
    }

    // Words are the blank-separated pieces: several give the first and last initials, one gives
    // its first two characters. Text with phone characters or an @ is also taken from its first
    // two characters, even when it has blanks, and the empty pieces that extra blanks leave add
    // nothing.
    void initials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("three words: first and last") << "ann may lee"
                                                     << "AL";
        QTest::newRow("one word: its first two") << "ada"
                                                 << "AD";
        QTest::newRow("a phone number") << "+1 555 0100"
                                        << "+1";
        QTest::newRow("digits and dashes") << "555-0100"
                                           << "55";
        QTest::newRow("an e-mail address") << "ada.lovelace@example.com"
                                           << "AD";
        QTest::newRow("an e-mail address with a space") << "ada l@example.com"
                                                        << "AD";
        QTest::newRow("two blanks between the words") << "ann  lee"
                                                      << "AL";
        QTest::newRow("a leading blank gives no first letter") << " lee"
                                                               << "L";
        QTest::newRow("a trailing blank gives no last letter") << "ann "
                                                               << "A";
        QTest::newRow("one letter") << "q"
                                    << "Q";
        QTest::newRow("empty") << ""
                               << "";
        // A combining accent stays on its letter, and upper-casing happens after the two
        // characters are taken, so "ßa" becomes "SSA".
        QTest::newRow("accented letters stay whole")
            << QStringLiteral("e\u0301mile zola") << QStringLiteral("E\u0301Z");
        QTest::newRow("full upper-casing") << QStringLiteral("\u00dfara") << "SSA";
    }
    void initials() {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(ContactCell::initials(name), initials);
    }

    // Digits of any script and other number characters such as ½ count as phone characters,
    // alongside plus, minus and blank; brackets and letters do not, and empty text has none.
    void phoneCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("nonPhone");
        QTest::newRow("digits, plus, minus, blank") << "+1 555-0100" << false;
        QTest::newRow("other number characters") << QStringLiteral("\u0661\u0662\u00bd") << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("a bracket") << "(555) 0100" << true;
        QTest::newRow("a letter") << "555 O100" << true;
    }
    void phoneCharacters() {
        QFETCH(QString, text);
        QFETCH(bool, nonPhone);
        QCOMPARE(containsNonPhoneCharacter(text), nonPhone);
    }

    // An empty image counts as no photo; a real one switches the cell to the photo, which is
    // delivered at 160x160.
    void cellShowsThePhotoOrTheInitials() {
        ContactCellState cell;
        cell.setName(QStringLiteral("Ada Lovelace"));
        QCOMPARE(cell.initials(), QStringLiteral("AL"));
        QVERIFY(cell.showsInitials());
        cell.setImage(QVariant::fromValue(QImage()));
        QVERIFY(cell.showsInitials());
        cell.setImage(QVariant::fromValue(portrait(2)));
        QVERIFY(cell.showsPhoto());
        QVERIFY(!cell.showsInitials());
        QCOMPARE(cell.photo().size(), QSize(160, 160));
    }

    // The static form writes any count in full, 1234 included, and the instance form writes its
    // own value.
    void badgeShowsTheCount() {
        QCOMPARE(BadgeState::text(3), QStringLiteral("3"));
        QCOMPARE(BadgeState::text(1234), QStringLiteral("1234"));
        BadgeState badge;
        badge.setValue(12);
        QCOMPARE(badge.text(), QStringLiteral("12"));
    }

    void shadowsFallRoundTheBubbleAndItsBadge() {
        using Fill = BubbleShadow::Fill;
        // A square of the bubble and 3 points all round; at 2 pixels a point, twice that.
        const QImage plain = BubbleShadow::second(Fill::initials, QSizeF(), 1);
        QCOMPARE(plain.size(), QSize(106, 106));
        QCOMPARE(BubbleShadow::second(Fill::initials, QSizeF(), 2).size(), QSize(212, 212));
        // Reads only the alpha channel, where the shadow's strength is carried.
        const auto alpha = [](const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); };
        // Round the circle (it spans 3 to 103) alike left and right, above and
        // below, darkest at its edge, nothing in the corners beyond its reach.
        for (int d = 0; d < 53; ++d) {
            // Mirrored about the centre: pixel d pairs with 105 - d in a 106-pixel image, along
            // the middle row and the middle column.
            QCOMPARE(alpha(plain, d, 53), alpha(plain, 105 - d, 53));
            QCOMPARE(alpha(plain, 53, d), alpha(plain, 53, 105 - d));
        }
        // Alpha falls off outward from the circle's edge at 3 but still reaches pixel 1.
        QVERIFY(alpha(plain, 3, 53) > alpha(plain, 1, 53));
        QVERIFY(alpha(plain, 1, 53) > 0);
        QCOMPARE(alpha(plain, 10, 10), 0);
        QCOMPARE(alpha(plain, 104, 11), 0);

        // A badge at the top-right corner, where it stands out of the circle, casts
        // its shadow there too.
        const QImage badged = BubbleShadow::second(Fill::initials, QSizeF(24, 16), 1);
        QVERIFY(alpha(badged, 104, 11) > 0);
        // The badge leaves the left side of the shadow unchanged.
        QCOMPARE(alpha(badged, 1, 53), alpha(plain, 1, 53));

        // The circle's own shadow shows through the initials' blue; over a photo,
        // which hid it, only beside the circle.
        QVERIFY(alpha(BubbleShadow::first(Fill::initials, 1), 53, 53) > 0);
        QCOMPARE(alpha(BubbleShadow::first(Fill::photo, 1), 53, 53), 0);
        QCOMPARE(alpha(BubbleShadow::first(Fill::photo, 1), 1, 53),
                 alpha(BubbleShadow::first(Fill::initials, 1), 1, 53));
    }

    // The image is scaled to cover the 100x100 circle and centred: 200x100 keeps scale 1 and
    // shifts left by (200 - 100) / 2 = 50, 100x400 shifts up by 150, and 50x50 doubles to fill it.
    // An empty size gives an empty rectangle.
    void photoCoversTheCircleCentred_data() {
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<QRectF>("drawn");
        QTest::newRow("square") << QSizeF(50, 50) << QRectF(0, 0, 100, 100);
        QTest::newRow("landscape") << QSizeF(200, 100) << QRectF(-50, 0, 200, 100);
        QTest::newRow("portrait") << QSizeF(100, 400) << QRectF(0, -150, 100, 400);
        QTest::newRow("no picture") << QSizeF() << QRectF();
    }
    void photoCoversTheCircleCentred() {
        QFETCH(QSizeF, image);
        QFETCH(QRectF, drawn);
        QCOMPARE(ContactPhoto::fillRect(image, QSizeF(100, 100)), drawn);
    }
};

VELK_GUI_TEST_MAIN(HiveViewStateTest)
#include "tst_hiveviewstate.moc"
