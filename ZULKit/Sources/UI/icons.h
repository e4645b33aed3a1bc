#pragma once

#include <QHash>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The icon table: views name the original system symbols ("xmark", "info.circle")
// and get the kit's own drawing of each.
class Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit Icons(QObject* parent = nullptr) : QObject(parent) {}

    // The icon drawn for a symbol name; an empty URL (and a reported issue) for a
    // name the table lacks.
    Q_INVOKABLE static QUrl source(const QString& symbolName);
    [[nodiscard]] static QStringList symbolNames();
};
