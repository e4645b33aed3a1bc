#pragma once

#include <QQuickItem>
#include <QString>

// The item of that objectName in the tree under `item`, `item` included (only among
// the items shown, when `shownOnly`); null when there is none.
inline QQuickItem* findItem(QQuickItem* item, const QString& objectName, bool shownOnly = false) {
    if (!item || (shownOnly && !item->isVisible()))
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, objectName, shownOnly))
            return found;
    return nullptr;
}
