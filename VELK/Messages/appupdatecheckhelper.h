#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// An observable object of the list tab with no state and no operations of its own.
// Nothing in the application makes one; views may declare it.
class AppUpdateCheckHelper : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;
};
