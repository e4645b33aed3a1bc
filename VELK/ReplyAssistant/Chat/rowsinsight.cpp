/*
 * Marks the child rows of a column in or out of sight by writing their boolean "inSight" property.
 * Setting the column hooks its placing signals to update, and each viewport setter calls update
 * too, so the marks follow both layout and scrolling. A child counts as a row when its type has
 * that property, looked up once per type.
 */
#include "rowsinsight.h"

#include <QMetaProperty>

RowsInSight::RowsInSight(QObject* parent) : QObject(parent) {}

void RowsInSight::setRows(QQuickItem* rows) {
    if (rows == m_rows)
        return;
    // The old column's signals are let go first, so it no longer marks rows here.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_rows = rows;
    if (rows) {
        // A column tells when it has placed its rows: after rows came, went, moved or
        // changed their height. Anything else is followed through its children and height.
        if (rows->metaObject()->indexOfSignal("positioningComplete()") >= 0) {
            m_connections.append(connect(rows, SIGNAL(positioningComplete()), this, SLOT(update())));
        } else {
            m_connections.append(connect(rows, &QQuickItem::childrenChanged, this, &RowsInSight::update));
            m_connections.append(connect(rows, &QQuickItem::heightChanged, this, &RowsInSight::update));
        }
    }
    Q_EMIT rowsChanged();
    update();
}

void RowsInSight::setViewportY(qreal y) {
    if (y == m_viewportY)
        return;
    m_viewportY = y;
    Q_EMIT viewportChanged();
    update();
}

void RowsInSight::setViewportHeight(qreal height) {
    if (height == m_viewportHeight)
        return;
    m_viewportHeight = height;
    Q_EMIT viewportChanged();
    update();
}

void RowsInSight::setMargin(qreal margin) {
    if (margin == m_margin)
        return;
    m_margin = margin;
    Q_EMIT viewportChanged();
    update();
}

int RowsInSight::inSightProperty(const QMetaObject* type) {
    // The rows are all of one type: one look-up serves them all.
    if (type != m_type) {
        const int index = type->indexOfProperty("inSight");
        m_type = type;
        // A property of another type than bool is treated as absent, so the child is no row.
        m_property =
            index >= 0 && type->property(index).metaType() == QMetaType::fromType<bool>() ? index : -1;
    }
    return m_property;
}

void RowsInSight::update() {
    if (!m_rows)
        return;
    // viewportY 100, height 300 and margin 50 give the band 50 to 450: a row at y 440 is in sight,
    // one at y 450 or ending at 50 is not. A zero height marks every row out.
    const qreal top = m_viewportY - m_margin;
    const qreal bottom = m_viewportY + m_viewportHeight + m_margin;
    for (QQuickItem* row : m_rows->childItems()) {
        const QMetaObject* type = row->metaObject();
        const int index = inSightProperty(type);
        if (index < 0)
            continue;
        const bool inSight = m_viewportHeight > 0 && row->y() < bottom && row->y() + row->height() > top;
        const QMetaProperty property = type->property(index);
        // Writes only a changed mark, so a row whose mark stays is not told.
        if (property.read(row).toBool() != inSight)
            property.write(row, inSight);
    }
}

void RowsInSight::placeRows() {
    if (m_rows)
        m_rows->ensurePolished();
}

// Place i is the top of row i, the last place the bottom of the last row. Rows at 0 and 100, each
// 100 high, with the band 50 to 250: places 1 (y 100) and 2 (end 200) lie in it, giving (1, 2).
// Children that are no rows take no place.
std::pair<int, int> RowsInSight::placesInSight() {
    std::pair<int, int> places{0, -1};
    if (!m_rows || m_viewportHeight <= 0)
        return places;
    placeRows();
    const qreal top = m_viewportY - m_margin;
    const qreal bottom = m_viewportY + m_viewportHeight + m_margin;
    int place = 0;
    qreal end = 0; // the bottom of the rows so far
    const auto consider = [&](qreal y) {
        if (y >= top && y <= bottom) {
            // Only the first hit sets `first`, as second is below first just while none was found.
            if (places.second < places.first)
                places.first = place;
            places.second = place;
        }
        ++place;
    };
    for (QQuickItem* row : m_rows->childItems()) {
        if (inSightProperty(row->metaObject()) < 0)
            continue;
        consider(row->y());
        end = row->y() + row->height();
    }
    consider(end);
    return places;
}
