#include "hiveview.h"

#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// The angles are taken in degrees with this value of pi.
constexpr double kPi = 3.141592653589793;

} // namespace

// Only the main thread reads and writes it.
int HiveView::s_columns = 5;

int HiveView::columns() {
    return s_columns;
}

void HiveView::setColumns(int columns) {
    s_columns = std::max(1, columns);
}

int HiveView::columnCount(qsizetype count) {
    if (count <= 1)
        return 1;
    // The square root of a perfect square is exact, so the ceiling never overshoots.
    return static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
}

QList<GridItem> HiveView::updateGridItems(qsizetype count) {
    setColumns(columnCount(count));
    return gridItems(s_columns);
}

QList<GridItem> HiveView::gridItems(int count) {
    return QList<GridItem>(std::max(1, count), GridItem{cellSize, itemSpacing, Qt::AlignCenter});
}

qsizetype HiveView::row(const QList<MessageGroup>& groups, const QUuid& id) {
    const auto found = std::find_if(groups.begin(), groups.end(),
                                    [&id](const MessageGroup& group) { return group.id == id; });
    const qsizetype index = found == groups.end() ? 0 : found - groups.begin();
    return index / columns();
}

double HiveView::xOffset(const QList<MessageGroup>& groups, const QUuid& id) {
    if (row(groups, id) % 2 != 0)
        return 0;
    return cellSize * 0.5 + itemSpacing * 0.5;
}

double HiveView::cellScale(const QList<MessageGroup>& groups, const QUuid& id, const QRectF& frame,
                           const QSizeF& size, const QPointF& center) {
    QPointF bubbleCenter = frame.center();
    // Half a cell, not the drawn shift: the fisheye looks a little left of the bubble.
    if (row(groups, id) % 2 == 0)
        bubbleCenter.rx() += size.width() * 0.5;
    return cellScale(bubbleCenter, center);
}

double HiveView::cellScale(const QPointF& bubbleCenter, const QPointF& center) {
    const double x = bubbleCenter.x();
    const double y = bubbleCenter.y();
    const double r = distanceToWindowEdge(x, y, center);
    const double d = std::sqrt((x - center.x()) * (x - center.x()) + (y - center.y()) * (y - center.y()));
    const double t = std::abs(d - r);
    const double m = 0.3 * r < t ? 0.3 * r : t;
    const double scale = m / r * 3.3;
    // No window (r is 0) or a bubble on the centre itself (no line through it).
    if (!std::isfinite(scale))
        return fullScale;
    return scale;
}

QSizeF HiveView::gridSize(int columns, qsizetype count) {
    columns = std::max(1, columns);
    if (count <= 0)
        return {0, 0};
    const qsizetype rows = (count + columns - 1) / columns;
    // A row shorter than the columns ends in a spacing, as the positioner leaves it.
    const double width =
        count < columns ? count * (cellSize + itemSpacing) : columns * cellSize + (columns - 1) * itemSpacing;
    return {width, rows * cellSize + (rows - 1) * rowSpacing};
}

QPointF HiveView::slotPosition(int columns, qsizetype slot) {
    columns = std::max(1, columns);
    return {(slot % columns) * (cellSize + itemSpacing), (slot / columns) * (cellSize + rowSpacing)};
}

QRectF HiveView::gridAreaInView(QSizeF viewSize, QSizeF contentSize, QPointF offset, double scale,
                                QSizeF gridSize) {
    if (!std::isfinite(scale) || std::abs(scale) < 1e-9 || viewSize.isEmpty())
        return {};
    const QPointF centre(contentSize.width() / 2, contentSize.height() / 2);
    const QPointF gridOrigin((contentSize.width() - gridSize.width()) / 2,
                             (contentSize.height() - gridSize.height()) / 2);
    // From the view's coordinates back through the content's move and scale.
    const auto inGrid = [&](QPointF point) {
        return centre + (point - offset - centre) / scale - gridOrigin;
    };
    return QRectF(inGrid(QPointF(0, 0)), inGrid(QPointF(viewSize.width(), viewSize.height()))).normalized();
}

QList<qsizetype> HiveView::slotsNear(const QRectF& area, double margin, int columns, qsizetype count) {
    columns = std::max(1, columns);
    QList<qsizetype> result;
    if (count <= 0 || !area.isValid())
        return result;
    const double columnPitch = cellSize + itemSpacing;
    const double rowPitch = cellSize + rowSpacing;
    // How far a bubble's hit box reaches past its slot, and its shift on even rows.
    const double overhang = (hitBoxSize - cellSize) / 2;
    const double shift = cellSize * 0.5 + itemSpacing * 0.5;
    const qsizetype rows = (count + columns - 1) / columns;
    // The first and last index i with i * pitch + low < end and i * pitch + high > start.
    const auto range = [](double start, double end, double low, double high, double pitch, qsizetype size) {
        const double first = std::floor((start - high) / pitch) + 1;
        const double last = std::ceil((end - low) / pitch) - 1;
        return std::pair(qsizetype(std::clamp(first, 0.0, double(size))),
                         qsizetype(std::clamp(last, -1.0, double(size - 1))));
    };
    const auto [firstRow, lastRow] =
        range(area.top() - margin, area.bottom() + margin, -overhang, cellSize + overhang, rowPitch, rows);
    const auto [firstColumn, lastColumn] = range(area.left() - margin, area.right() + margin, -overhang,
                                                 shift + cellSize + overhang, columnPitch, columns);
    for (qsizetype row = firstRow; row <= lastRow; ++row) {
        for (qsizetype column = firstColumn; column <= lastColumn; ++column) {
            const qsizetype slot = row * columns + column;
            if (slot < count)
                result.append(slot);
        }
    }
    return result;
}

QPointF HiveView::windowCenter(const QWindow* window) {
    if (!window)
        return {};
    return {window->width() * 0.5, window->height() * 0.5};
}

double HiveView::distanceToWindowEdge(double x, double y, const QPointF& center) {
    const double cx = center.x();
    const double cy = center.y();
    const double width = 2 * cx;
    const double height = 2 * cy;
    const double slope = (cy - y) / (cx - x);
    const double lineAngle = std::abs(std::atan(slope) * 180 / kPi);
    const double diagonalAngle = std::abs(std::atan(cy / cx) * 180 / kPi);
    double borderX = 0;
    double borderY = 0;
    if (diagonalAngle < lineAngle) {
        // Through the top or the bottom border.
        borderY = cy < y ? height : 0;
        borderX = (borderY - y) / slope + x;
    } else {
        borderX = cx < x ? width : 0;
        borderY = slope * (borderX - x) + y;
    }
    return std::sqrt((borderX - cx) * (borderX - cx) + (borderY - cy) * (borderY - cy));
}
