/*
 * Tests HiveView's static layout arithmetic without a window. The functions under test cover the
 * column count for a number of groups, the honeycomb shift of even rows, and the fisheye scale.
 * That scale depends on a bubble's distance from the window centre compared with the border along
 * the same ray. The tests also cover the part of the grid a panned and zoomed view shows, and the
 * slots near that part. updateGridItems sets the column count that columns, row and xOffset then
 * read, so each test calls it first.
 */
#include "hiveview.h"
#include "testsupport.h"

#include <QWindow>

namespace {

// `count` groups with fresh ids, as a fetch makes them.
QList<MessageGroup> groups(int count) {
    QList<MessageGroup> result;
    for (int i = 0; i < count; ++i) {
        MessageGroup group;
        group.id = QUuid::createUuid();
        // The index is padded to four digits, so group 7 gets the sender "+15550000007".
        group.sender = QStringLiteral("+1555000%1").arg(i, 4, 10, QLatin1Char('0'));
        result.append(group);
    }
    return result;
}

} // namespace

class HiveLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sizes() {
        // The pitch between slots is cellSize + itemSpacing = 116. Half of it, 58, is the even-row
        // shift. The 118 hit box overhangs a bubble by 9 on each side, so neighbouring boxes
        // overlap by 2 across the 16 gap.
        QCOMPARE(HiveView::cellSize, 100.0);
        QCOMPARE(HiveView::itemSpacing, 16.0);
        QCOMPARE(HiveView::hitBoxSize, 118.0);
        QCOMPARE(HiveView::rowSpacing, 16.0);
    }

    // Every row matches the smallest c with c * c >= count, and never less than 1. For example, 10
    // gives 4 because 9 < 10 <= 16, and 101 gives 11.
    void columnsFollowTheNumberOfGroups_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::newRow("none") << 0 << 1;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("two") << 2 << 2;
        QTest::newRow("four") << 4 << 2;
        QTest::newRow("five") << 5 << 3;
        QTest::newRow("nine") << 9 << 3;
        QTest::newRow("ten") << 10 << 4;
        QTest::newRow("seventeen") << 17 << 5;
        QTest::newRow("a hundred") << 100 << 10;
        QTest::newRow("a hundred and one") << 101 << 11;
    }
    void columnsFollowTheNumberOfGroups() {
        QFETCH(int, count);
        QFETCH(int, columns);
        // One GridItem comes back per column, each 100 wide with spacing 16 and centred.
        const QList<GridItem> items = HiveView::updateGridItems(count);
        QCOMPARE(HiveView::columns(), columns);
        QCOMPARE(items.size(), columns);
        for (const GridItem& item : items)
            QCOMPARE(item, (GridItem{100, 16, Qt::AlignCenter}));
    }

    void evenRowsAreShiftedHalfACellAndASpacing() {
        // With three columns, positions 0 to 2 form row 0, 3 to 5 row 1, and 6 to 8 row 2.
        // Position 7 is on row 7 / 3 = 2.
        HiveView::updateGridItems(9);
        QCOMPARE(HiveView::columns(), 3);
        const QList<MessageGroup> list = groups(9);
        QList<double> shifts;
        for (const MessageGroup& group : list)
            shifts.append(HiveView::xOffset(list, group.id));
        QCOMPARE(shifts, (QList<double>{58, 58, 58, 0, 0, 0, 58, 58, 58}));
        QCOMPARE(HiveView::row(list, list.at(7).id), 2);
        // A group that is not in the list is placed like the first.
        QCOMPARE(HiveView::row(list, QUuid::createUuid()), 0);
        QCOMPARE(HiveView::xOffset(list, QUuid::createUuid()), 58.0);
    }

    // Every row agrees with min(0.99, 3.3 * |1 - d / D|), where d is the distance from the centre
    // and D is the border distance along the same ray. At (300, 100), d = 300 and D = 400, giving
    // 3.3 * 0.25 = 0.825. At (300, -40), d / D = 1.1, giving 0.33.
    void fisheye_data() {
        QTest::addColumn<QPointF>("bubble");
        QTest::addColumn<double>("scale");
        // A 600 by 800 window: the centre is (300, 400), the diagonal at about 53.13 degrees.
        QTest::newRow("straight above the centre") << QPointF(300, 100) << 0.825;
        QTest::newRow("near the centre") << QPointF(301, 402) << 0.99;
        QTest::newRow("halfway to the border") << QPointF(300, 200) << 0.99;
        QTest::newRow("70% of the way") << QPointF(300, 120) << 0.99;
        QTest::newRow("on the top border") << QPointF(300, 0) << 0.0;
        QTest::newRow("on the right border") << QPointF(600, 400) << 0.0;
        QTest::newRow("on the corner") << QPointF(600, 800) << 0.0;
        // The ray from (300, 400) through (0, 300) meets the left border exactly at that point, so
        // d equals D and the scale is 0.
        QTest::newRow("on the left border, off the axis") << QPointF(0, 300) << 0.0;
        QTest::newRow("beyond the top border") << QPointF(300, -40) << 0.33;
        QTest::newRow("1.3 times the border distance") << QPointF(300, -120) << 0.99;
        QTest::newRow("far beyond") << QPointF(300, -2000) << 0.99;
        QTest::newRow("the centre itself") << QPointF(300, 400) << 0.99;
    }
    void fisheye() {
        QFETCH(QPointF, bubble);
        QFETCH(double, scale);
        const QPointF center(300, 400);
        QVERIFY(qAbs(HiveView::cellScale(bubble, center) - scale) < 1e-9);
    }

    void borderDistanceRunsAlongTheLineThroughTheBubble_data() {
        QTest::addColumn<QPointF>("bubble");
        QTest::addColumn<double>("distance");
        QTest::newRow("up") << QPointF(300, 100) << 400.0;
        QTest::newRow("down") << QPointF(300, 700) << 400.0;
        QTest::newRow("right") << QPointF(500, 400) << 300.0;
        QTest::newRow("left") << QPointF(100, 400) << 300.0;
        QTest::newRow("along the diagonal") << QPointF(450, 600) << 500.0;
        // Steeper than the diagonal: through the bottom border at x = 450.
        QTest::newRow("steep") << QPointF(375, 600) << std::sqrt(150.0 * 150.0 + 400.0 * 400.0);
    }
    // The distance runs from the centre to wherever the ray through the bubble first leaves the
    // window. From (500, 400) it reaches x = 600 after 300. From (450, 600) it reaches the corner
    // (600, 800) after 500.
    void borderDistanceRunsAlongTheLineThroughTheBubble() {
        QFETCH(QPointF, bubble);
        QFETCH(double, distance);
        QVERIFY(qAbs(HiveView::distanceToWindowEdge(bubble.x(), bubble.y(), QPointF(300, 400)) - distance) <
                1e-9);
    }

    void fisheyeCorrectsEvenRowsByHalfACell_data() {
        QTest::addColumn<QPointF>("frameCentre");
        QTest::addColumn<bool>("evenRow");
        QTest::addColumn<double>("scale");
        // Both with the corrected centre above the window's centre. (Along a line
        // through the top border the scale does not depend on x, so these two
        // cannot tell one correction from another.)
        QTest::newRow("row 0, above the centre") << QPointF(250, 100) << true << 0.825;
        QTest::newRow("row 1, above the centre") << QPointF(300, 100) << false << 0.825;
        // Towards the right border the scale follows x: corrected by 50 the centre
        // lies 8 short of the border (by the drawn 58 it would lie on it, scale 0).
        QTest::newRow("row 0, 8 short of the border after half a cell")
            << QPointF(542, 400) << true << 8.0 / 300 * 3.3;
        QTest::newRow("row 0, on the border after half a cell") << QPointF(550, 400) << true << 0.0;
        QTest::newRow("row 1, not corrected") << QPointF(542, 400) << false << 58.0 / 300 * 3.3;
    }
    void fisheyeCorrectsEvenRowsByHalfACell() {
        QFETCH(QPointF, frameCentre);
        QFETCH(bool, evenRow);
        QFETCH(double, scale);
        HiveView::updateGridItems(9);
        const QList<MessageGroup> list = groups(9);
        // Position 0 is on row 0, position 3 on row 1 of three columns.
        const QUuid id = list.at(evenRow ? 0 : 3).id;
        // The frame is the 100 by 100 slot centred on frameCentre. The rows show that an even
        // row's centre is moved right by half the cell, 50, before the point fisheye is applied.
        const QRectF frame(frameCentre - QPointF(50, 50), QSizeF(100, 100));
        const double found = HiveView::cellScale(list, id, frame, QSizeF(100, 100), QPointF(300, 400));
        QVERIFY2(qAbs(found - scale) < 1e-9, qPrintable(QString::number(found)));
    }

    void partOfTheGridInView_data() {
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSizeF>("grid");
        QTest::addColumn<QRectF>("area");
        // A 600 by 800 view on a grid of 20 by 20 bubbles (2,304 points square)
        // centred in content of the view's size: its middle shows.
        const QSizeF large(2304, 2304);
        // The grid is centred in content the size of the view, so its origin lies at ((600 - 2304)
        // / 2, (800 - 2304) / 2) = (-852, -752) and the view starts at (852, 752). A pan moves the
        // area the opposite way, divided by the scale. At scale 2, a pan of 200 moves it 100, from
        // 1002 to 902. Only the scale's magnitude counts, and a scale of 0 gives an empty area.
        QTest::newRow("unmoved") << QPointF() << 1.0 << large << QRectF(852, 752, 600, 800);
        QTest::newRow("panned right and up")
            << QPointF(100, -50) << 1.0 << large << QRectF(752, 802, 600, 800);
        QTest::newRow("zoomed in about the centre")
            << QPointF() << 2.0 << large << QRectF(1002, 952, 300, 400);
        QTest::newRow("zoomed out") << QPointF() << 0.5 << large << QRectF(552, 352, 1200, 1600);
        QTest::newRow("zoomed in and panned: the pan is in the view's points")
            << QPointF(200, 0) << 2.0 << large << QRectF(902, 952, 300, 400);
        QTest::newRow("mirrored by a scale below 0")
            << QPointF() << -1.0 << large << QRectF(852, 752, 600, 800);
        QTest::newRow("shrunk to nothing") << QPointF() << 0.0 << large << QRectF();
        QTest::newRow("a grid smaller than the view")
            << QPointF() << 1.0 << QSizeF(348, 100) << QRectF(-126, -350, 600, 800);
    }
    void partOfTheGridInView() {
        QFETCH(QPointF, offset);
        QFETCH(double, scale);
        QFETCH(QSizeF, grid);
        QFETCH(QRectF, area);
        const QSizeF view(600, 800);
        QCOMPARE(HiveView::gridAreaInView(view, view, offset, scale, grid), area);
    }

    void slotsNearThePartInView_data() {
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<double>("margin");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<qsizetype>>("expected");
        // Exactly the slot on row 3, column 3 of ten columns: the bubble shifted in
        // from column 2 of that row reaches into it too.
        const QRectF slot33(348, 348, 100, 100);
        // Per these rows, a slot counts as reaching 58 further right on every row and 9 further on
        // each side for the hit box. Slot 32 spans x 232 to 332, and with 58 more it reaches 390,
        // past 348. Slot 34 starts at 464 - 9 = 455, beyond 448, so it is not included.
        QTest::newRow("one slot, no margin") << slot33 << 0.0 << 10 << 100 << QList<qsizetype>{32, 33};
        QTest::newRow("one slot and a bubble more all round")
            << slot33 << 116.0 << 10 << 100
            << QList<qsizetype>{21, 22, 23, 24, 31, 32, 33, 34, 41, 42, 43, 44};
        // The gap between rows 3 and 4 holds only the hit boxes' overhang.
        QTest::newRow("within the overhang of two rows")
            << QRectF(348, 449, 100, 14) << 0.0 << 10 << 100 << QList<qsizetype>{32, 33, 42, 43};
        QTest::newRow("the whole grid, its last row short")
            << QRectF(-126, -350, 600, 800) << 116.0 << 4 << 10
            << QList<qsizetype>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        // Ten groups in four columns make three rows ending at y = 332. Even with the 116 margin,
        // the area starts at 884, so no slot is near it.
        QTest::newRow("past the last slot")
            << QRectF(0, 1000, 600, 800) << 116.0 << 4 << 10 << QList<qsizetype>{};
        QTest::newRow("left of the first column")
            << QRectF(-800, 0, 600, 800) << 116.0 << 4 << 10 << QList<qsizetype>{};
        QTest::newRow("nothing in view") << QRectF() << 116.0 << 4 << 10 << QList<qsizetype>{};
        QTest::newRow("no groups") << QRectF(0, 0, 600, 800) << 116.0 << 1 << 0 << QList<qsizetype>{};
    }
    void slotsNearThePartInView() {
        QFETCH(QRectF, area);
        QFETCH(double, margin);
        QFETCH(int, columns);
        QFETCH(int, count);
        QFETCH(QList<qsizetype>, expected);
        QCOMPARE(HiveView::slotsNear(area, margin, columns, count), expected);
    }

    void withoutAWindowBubblesAreFullSize() {
        // Without a window the centre is the origin. The scale is then 0.99 both for a point away
        // from it and for the centre itself.
        QCOMPARE(HiveView::windowCenter(nullptr), QPointF(0, 0));
        QCOMPARE(HiveView::cellScale(QPointF(120, 80), QPointF(0, 0)), 0.99);
        QCOMPARE(HiveView::cellScale(QPointF(0, 0), QPointF(0, 0)), 0.99);
    }

    void windowCentreComesFromTheWindowsSize() {
        QWindow window;
        window.resize(600, 800);
        // The centre is half the window's size: 600 by 800 gives (300, 400).
        QCOMPARE(HiveView::windowCenter(&window), QPointF(300, 400));
    }
};

VELK_GUI_TEST_MAIN(HiveLayoutTest)
#include "tst_hivelayout.moc"
