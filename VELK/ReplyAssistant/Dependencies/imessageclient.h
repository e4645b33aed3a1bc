#pragma once

#include <QObject>

// The place for talking to the Messages service directly; it has nothing to
// do yet.
class iMessageClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};
