#pragma once

#include "messagegroup.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QUuid>

class QWindow;

// One column of the hive grid: a fixed width, the spacing after it and the
// alignment of its bubbles.
struct GridItem {
    double width = 0;
    double spacing = 0;
    Qt::Alignment alignment = Qt::AlignCenter;

    friend bool operator==(const GridItem&, const GridItem&) = default;
};

// The hive grid's layout: the sizes, the process-wide column count, the honeycomb
// shift of every other row and the fisheye that shrinks bubbles towards the
// window's border. HiveView.qml draws what these decide.
class HiveView {
public:
    static constexpr double cellSize = 100;
    static constexpr double itemSpacing = 16;
    static constexpr double hitBoxExtra = 2;
    // A bubble with the spacing around it and a little more, so neighbouring hit
    // boxes overlap and a click between two bubbles still lands on one.
    static constexpr double hitBoxSize = cellSize + itemSpacing + hitBoxExtra;
    static constexpr double rowSpacing = 16;
    // The scale of a bubble where the fisheye has no defined value (no window, or
    // a bubble centred exactly on the window's centre): the largest it draws.
    static constexpr double fullScale = 0.99;
    // The smallest zoom: a tenth, each bubble still a dot in its place. At 0 the
    // grid would vanish, and below it turn upside down.
    static constexpr double minimumScale = 0.1;

    // The current number of grid columns, shared by every grid; never below 1.
    [[nodiscard]] static int columns();
    // The columns for `count` groups: the smallest square that holds them.
    [[nodiscard]] static int columnCount(qsizetype count);
    // Sets columns() for `count` groups and returns that many grid columns.
    static QList<GridItem> updateGridItems(qsizetype count);
    // `count` identical columns.
    [[nodiscard]] static QList<GridItem> gridItems(int count);

    // The row of the group with that id in `groups`, counted from 0 (a group not
    // in the list counts as the first).
    [[nodiscard]] static qsizetype row(const QList<MessageGroup>& groups, const QUuid& id);
    // The honeycomb shift: the even rows are drawn half a cell and half a spacing
    // to the right.
    [[nodiscard]] static double xOffset(const QList<MessageGroup>& groups, const QUuid& id);
    // The fisheye: `frame` is the bubble's place in the window's coordinates,
    // `size` its own size and `center` the window's centre.
    [[nodiscard]] static double cellScale(const QList<MessageGroup>& groups, const QUuid& id,
                                          const QRectF& frame, const QSizeF& size, const QPointF& center);
    [[nodiscard]] static double cellScale(const QPointF& bubbleCenter, const QPointF& center);

    // Where the grid puts its bubbles, as a positioner of `columns` columns lays out
    // `count` bubbles row by row: the size it takes and the top-left corner of the
    // bubble in `slot` (counted from 0) inside it.
    [[nodiscard]] static QSizeF gridSize(int columns, qsizetype count);
    [[nodiscard]] static QPointF slotPosition(int columns, qsizetype slot);
    // The part of the grid in view, in the grid's coordinates: a view of `viewSize`
    // showing the grid centred in content of `contentSize`, that content moved by
    // `offset` and scaled by `scale` about its centre. Empty when the scale hides it.
    [[nodiscard]] static QRectF gridAreaInView(QSizeF viewSize, QSizeF contentSize, QPointF offset,
                                               double scale, QSizeF gridSize);
    // The slots, in order, whose bubbles (with the honeycomb shift and the hit box)
    // come within `margin` of `area`, in a grid of `columns` columns and `count` slots.
    [[nodiscard]] static QList<qsizetype> slotsNear(const QRectF& area, double margin, int columns,
                                                    qsizetype count);

    // The middle of the window from its size alone; (0, 0) without a window.
    [[nodiscard]] static QPointF windowCenter(const QWindow* window);
    // The length from `center` to the border of the window it is the centre of,
    // along the line through (x, y).
    [[nodiscard]] static double distanceToWindowEdge(double x, double y, const QPointF& center);

private:
    static void setColumns(int columns);
    static int s_columns;
};
