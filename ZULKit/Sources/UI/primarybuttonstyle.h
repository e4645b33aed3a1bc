#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The decisions behind PrimaryButton's drawing.
class PrimaryButtonStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit PrimaryButtonStyle(QObject* parent = nullptr) : QObject(parent) {}

    // A disabled button is drawn at a quarter of its colours' saturation.
    Q_INVOKABLE static qreal saturation(bool enabled) { return enabled ? 1.0 : 0.25; }
    // The same for an effect that takes the amount of colour to remove.
    Q_INVOKABLE static qreal desaturation(bool enabled) { return 1.0 - saturation(enabled); }
    // A colour at the button's saturation: mixed towards its own luminance grey,
    // as the desaturating effect does with the fill.
    Q_INVOKABLE static QColor tint(const QColor& color, bool enabled);
};
