#pragma once

#include <QQuickItem>
#include <QString>

// Finding the items of one row of a list: the harness finds the first item of a
// name in the whole window; these look under one item only.
namespace ViewLookup {

inline QQuickItem* findIn(QQuickItem* item, const QString& objectName) {
    if (!item)
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findIn(child, objectName))
            return found;
    return nullptr;
}

template <typename T> T* findObjectIn(QQuickItem* item, const QString& objectName) {
    if (!item)
        return nullptr;
    if (T* found = item->findChild<T*>(objectName))
        return found;
    for (QQuickItem* child : item->childItems())
        if (T* found = findObjectIn<T>(child, objectName))
            return found;
    return nullptr;
}

// Every item of that name under `item`, in tree order.
inline QList<QQuickItem*> findAllIn(QQuickItem* item, const QString& objectName) {
    QList<QQuickItem*> found;
    if (!item)
        return found;
    if (item->objectName() == objectName)
        found.append(item);
    for (QQuickItem* child : item->childItems())
        found += findAllIn(child, objectName);
    return found;
}

} // namespace ViewLookup
