/*
 * Closes an item's presentation: starting from the item itself, it walks up the visual parents to
 * the first one whose object parent is a popup, and otherwise closes the item's window, but only
 * when that window has a transient parent.
 */
#include "presentation.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>

QString Presentation::closeTitle() {
    return QCoreApplication::translate("DismissButton", "Close");
}

bool Presentation::dismiss(QQuickItem* item) {
    // A popup shows its contents in an item whose QObject parent is the popup.
    for (QQuickItem* current = item; current; current = current->parentItem()) {
        QObject* owner = current->parent();
        if (owner && owner->inherits("QQuickPopup")) {
            QMetaObject::invokeMethod(owner, "close");
            return true;
        }
    }
    if (item && item->window() && item->window()->transientParent()) {
        item->window()->close();
        return true;
    }
    return false;
}

// A callable action replaces the dismissal; it does not precede it.
void Presentation::runOrDismiss(const QJSValue& action, QQuickItem* item) {
    if (action.isCallable()) {
        action.call();
        return;
    }
    dismiss(item);
}
