#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Outlines the kit's shapes draw, as SVG path data for a Shape's PathSvg.
class Geometry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit Geometry(QObject* parent = nullptr) : QObject(parent) {}

    // A rounded rectangle's border of `lineWidth` lying wholly inside the
    // rectangle: the outline and the inset outline, for an odd-even fill. Empty
    // when nothing would show.
    Q_INVOKABLE static QString roundedRingPath(qreal width, qreal height, qreal cornerRadius,
                                               qreal lineWidth);
};
