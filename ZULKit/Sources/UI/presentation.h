#pragma once

#include <QJSValue>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

// Closing what an item is presented in: the nearest popup around it, or else the
// sheet window it is shown in. A main window is never closed this way.
class Presentation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString closeTitle READ closeTitle CONSTANT)
public:
    explicit Presentation(QObject* parent = nullptr) : QObject(parent) {}

    // The name of the close button.
    [[nodiscard]] static QString closeTitle();

    // Answers whether something was closed.
    Q_INVOKABLE static bool dismiss(QQuickItem* item);
    // Calls `action` when it is a function, and only then; otherwise dismisses.
    Q_INVOKABLE static void runOrDismiss(const QJSValue& action, QQuickItem* item);
};
