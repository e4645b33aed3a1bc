#pragma once

#include <QQuickItem>
#include <QString>

// The item of that objectName in the tree under `item`, `item` included; null when
// there is none.
inline QQuickItem* findItem(QQuickItem* item, const QString& objectName) {
    if (!item)
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    return nullptr;
}
