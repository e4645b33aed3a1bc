/*
 * Builds SVG path data for a rounded-rectangle ring: a closed outline of the whole rectangle and,
 * when room is left, a second outline inset by the line width, so an odd-even fill paints only the
 * band between them. Coordinates are written with two decimals.
 */
#include "geometry.h"

#include <QtMath>

namespace {

QString number(qreal value) {
    return QString::number(value, 'f', 2);
}

// One closed rounded rectangle, clockwise from the end of the top-left corner.
QString roundedRect(qreal x, qreal y, qreal width, qreal height, qreal radius) {
    // The radius is clamped to half the shorter side, so a 40×20 rect with radius 15 uses radius
    // 10, and a negative inner radius becomes square corners.
    const qreal r = qBound<qreal>(0, radius, qMin(width, height) / 2);
    const QString arc = QStringLiteral(" A %1 %1 0 0 1 ").arg(number(r));
    return QStringLiteral("M ") + number(x + r) + ' ' + number(y) + QStringLiteral(" L ") +
           number(x + width - r) + ' ' + number(y) + arc + number(x + width) + ' ' + number(y + r) +
           QStringLiteral(" L ") + number(x + width) + ' ' + number(y + height - r) + arc +
           number(x + width - r) + ' ' + number(y + height) + QStringLiteral(" L ") + number(x + r) + ' ' +
           number(y + height) + arc + number(x) + ' ' + number(y + height - r) + QStringLiteral(" L ") +
           number(x) + ' ' + number(y + r) + arc + number(x + r) + ' ' + number(y) + QStringLiteral(" Z");
}

} // namespace

QString Geometry::roundedRingPath(qreal width, qreal height, qreal cornerRadius, qreal lineWidth) {
    if (width <= 0 || height <= 0 || lineWidth <= 0)
        return {};
    // When the inset reaches half the shorter side the inner outline is left out, and the odd-even
    // fill covers the whole rectangle.
    const qreal inset = qMin(lineWidth, qMin(width, height) / 2);
    QString path = roundedRect(0, 0, width, height, cornerRadius);
    if (width - 2 * inset > 0 && height - 2 * inset > 0)
        path += ' ' + roundedRect(inset, inset, width - 2 * inset, height - 2 * inset, cornerRadius - inset);
    return path;
}
