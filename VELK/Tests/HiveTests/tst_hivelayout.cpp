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
        group.sender = QStringLiteral("+1555000%1").arg(i, 4, 10, QLatin1Char('0'));
        result.append(group);
    }
    return result;
}

// A bubble's frame in the window whose corrected centre is (x, y): on an even
// row the fisheye looks half a cell right of the frame's centre.
QRectF frameWithCorrectedCentre(double x, double y, bool evenRow) {
    const double frameX = x - (evenRow ? 50 : 0);
    return {frameX - 50, y - 50, 100, 100};
}

} // namespace

class HiveLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sizes() {
        QCOMPARE(HiveView::cellSize, 100.0);
        QCOMPARE(HiveView::itemSpacing, 16.0);
        QCOMPARE(HiveView::hitBoxSize, 118.0);
        QCOMPARE(HiveView::rowSpacing, 16.0);
    }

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
        const QList<GridItem> items = HiveView::updateGridItems(count);
        QCOMPARE(HiveView::columns(), columns);
        QCOMPARE(items.size(), columns);
        for (const GridItem& item : items)
            QCOMPARE(item, (GridItem{100, 16, Qt::AlignCenter}));
    }

    void evenRowsAreShiftedHalfACellAndASpacing() {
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
    void borderDistanceRunsAlongTheLineThroughTheBubble() {
        QFETCH(QPointF, bubble);
        QFETCH(double, distance);
        QVERIFY(qAbs(HiveView::distanceToWindowEdge(bubble.x(), bubble.y(), QPointF(300, 400)) - distance) <
                1e-9);
    }

    void fisheyeCorrectsEvenRowsByHalfACell() {
        HiveView::updateGridItems(9);
        const QList<MessageGroup> list = groups(9);
        const QPointF center(300, 400);
        // Row 0 (even) and row 1 (odd), both with the corrected centre above the window's centre.
        QCOMPARE(HiveView::cellScale(list, list.at(0).id, frameWithCorrectedCentre(300, 100, true),
                                     QSizeF(100, 100), center),
                 0.825);
        QCOMPARE(HiveView::cellScale(list, list.at(3).id, frameWithCorrectedCentre(300, 100, false),
                                     QSizeF(100, 100), center),
                 0.825);
        // The same frame on an even row is looked at 50 points further right.
        const QRectF frame(250, 50, 100, 100);
        QVERIFY(HiveView::cellScale(list, list.at(0).id, frame, QSizeF(100, 100), center) !=
                HiveView::cellScale(list, list.at(3).id, frame, QSizeF(100, 100), center));
    }

    void withoutAWindowBubblesAreFullSize() {
        QCOMPARE(HiveView::windowCenter(nullptr), QPointF(0, 0));
        QCOMPARE(HiveView::cellScale(QPointF(120, 80), QPointF(0, 0)), 0.99);
        QCOMPARE(HiveView::cellScale(QPointF(0, 0), QPointF(0, 0)), 0.99);
    }

    void windowCentreComesFromTheWindowsSize() {
        QWindow window;
        window.resize(600, 800);
        QCOMPARE(HiveView::windowCenter(&window), QPointF(300, 400));
    }
};

VELK_GUI_TEST_MAIN(HiveLayoutTest)
#include "tst_hivelayout.moc"
