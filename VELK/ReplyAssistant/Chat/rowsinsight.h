#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <utility>

// Which rows of a long scrolled list lie in sight. Every row is built, but one out
// of sight must cost nothing: a row draws what it shows only while it is
// marked in sight. The rows are the child items of `rows` (a column, each row at its
// place in it) that have a boolean property "inSight"; this sets it true for the
// rows that reach into the visible part of the list, widened by `margin` above and
// below, and false for the others. A row keeps its size either way, so that the
// list's length never changes with what is in sight.
class RowsInSight : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QQuickItem* rows READ rows WRITE setRows NOTIFY rowsChanged)
    // The visible part, in the coordinates of `rows`: its top and its height.
    Q_PROPERTY(qreal viewportY READ viewportY WRITE setViewportY NOTIFY viewportChanged)
    Q_PROPERTY(qreal viewportHeight READ viewportHeight WRITE setViewportHeight NOTIFY viewportChanged)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY viewportChanged)

public:
    explicit RowsInSight(QObject* parent = nullptr);

    [[nodiscard]] QQuickItem* rows() const { return m_rows; }
    void setRows(QQuickItem* rows);
    [[nodiscard]] qreal viewportY() const { return m_viewportY; }
    void setViewportY(qreal y);
    [[nodiscard]] qreal viewportHeight() const { return m_viewportHeight; }
    void setViewportHeight(qreal height);
    [[nodiscard]] qreal margin() const { return m_margin; }
    void setMargin(qreal margin);

    // The places a new row may take, 0 (before the first row) to the number of rows
    // (after the last), whose top lies in sight (widened by the margin), as the first
    // and the last of them; first > last when none does. The rows are placed first.
    [[nodiscard]] std::pair<int, int> placesInSight();
    // Places the rows that came since the column last placed its rows, now rather
    // than when the window next draws, and marks them.
    void placeRows();

public Q_SLOTS:
    // Marks the rows again; done whenever the rows are placed anew or the list scrolls.
    void update();

Q_SIGNALS:
    void rowsChanged();
    void viewportChanged();

private:
    // The index of the row type's "inSight" property, -1 for a child that is no row.
    int inSightProperty(const QMetaObject* type);

    QPointer<QQuickItem> m_rows;
    QList<QMetaObject::Connection> m_connections;
    qreal m_viewportY = 0;
    qreal m_viewportHeight = 0;
    qreal m_margin = 0;
    const QMetaObject* m_type = nullptr;
    int m_property = -1;
};
