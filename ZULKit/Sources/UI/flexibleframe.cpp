/*
 * Lays out each child at its implicit size, bounded by the frame's size and positioned by the
 * alignment flags, and takes the largest child implicit width and height as the frame's own
 * implicit size. The layout runs only in updatePolish: alignment, geometry, child and child-size
 * changes merely request a polish, so several changes in one frame are laid out once.
 */
#include "flexibleframe.h"

FlexibleFrame::FlexibleFrame(QQuickItem* parent) : QQuickItem(parent) {}

void FlexibleFrame::setAlignment(Qt::Alignment alignment) {
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    Q_EMIT alignmentChanged();
    polish();
}

QRectF FlexibleFrame::placement(QSizeF frameSize, QSizeF childSize, Qt::Alignment alignment) {
    // Each side is bounded on its own: a 300×40 child in a 200×100 centred frame becomes 200×40 at
    // (0, 30).
    const QSizeF size = childSize.boundedTo(frameSize);
    qreal x = (frameSize.width() - size.width()) / 2;
    // Left beats right and top beats bottom when both flags are set; with no flag on an axis the
    // child is centred there.
    if (alignment & Qt::AlignLeft)
        x = 0;
    else if (alignment & Qt::AlignRight)
        x = frameSize.width() - size.width();
    qreal y = (frameSize.height() - size.height()) / 2;
    if (alignment & Qt::AlignTop)
        y = 0;
    else if (alignment & Qt::AlignBottom)
        y = frameSize.height() - size.height();
    return {QPointF(x, y), size};
}

void FlexibleFrame::updatePolish() {
    qreal implicitW = 0;
    qreal implicitH = 0;
    for (QQuickItem* child : childItems()) {
        const QSizeF childSize(child->implicitWidth(), child->implicitHeight());
        implicitW = qMax(implicitW, childSize.width());
        implicitH = qMax(implicitH, childSize.height());
        const QRectF place = placement(size(), childSize, m_alignment);
        child->setPosition(place.topLeft());
        child->setSize(place.size());
    }
    setImplicitSize(implicitW, implicitH);
}

void FlexibleFrame::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    polish();
}

void FlexibleFrame::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemChildAddedChange) {
        connect(data.item, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
        connect(data.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        polish();
    } else if (change == ItemChildRemovedChange) {
        // Drops the implicit-size connections made when the child was added.
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
}
