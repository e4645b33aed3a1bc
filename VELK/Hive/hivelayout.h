#pragma once

#include "bubbleshadow.h"
#include "hiveview.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QSizeF>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The hive's sizes and the looks its components share, for QML.
class HiveLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(double cellSize READ cellSize CONSTANT)
    Q_PROPERTY(double cellRadius READ cellRadius CONSTANT)
    Q_PROPERTY(double itemSpacing READ itemSpacing CONSTANT)
    Q_PROPERTY(double rowSpacing READ rowSpacing CONSTANT)
    Q_PROPERTY(double hitBoxSize READ hitBoxSize CONSTANT)
    Q_PROPERTY(double dragMinimumDistance READ dragMinimumDistance CONSTANT)
    Q_PROPERTY(double ringWidth READ ringWidth CONSTANT)
    Q_PROPERTY(double shadowPadding READ shadowPadding CONSTANT)
    Q_PROPERTY(double initialsOpacity READ initialsOpacity CONSTANT)
    Q_PROPERTY(QFont initialsFont READ initialsFont CONSTANT)

public:
    explicit HiveLayout(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] static double cellSize() { return HiveView::cellSize; }
    [[nodiscard]] static double cellRadius() { return HiveView::cellSize / 2; }
    [[nodiscard]] static double itemSpacing() { return HiveView::itemSpacing; }
    [[nodiscard]] static double rowSpacing() { return HiveView::rowSpacing; }
    [[nodiscard]] static double hitBoxSize() { return HiveView::hitBoxSize; }
    // A press that moves less than this is a click, not a pan.
    [[nodiscard]] static double dragMinimumDistance() { return 10; }
    [[nodiscard]] static double ringWidth() { return 2; }
    [[nodiscard]] static double shadowRadius() { return 3; }
    // The usual shadow: black at a third.
    [[nodiscard]] static QColor shadowColor() { return QColor::fromRgbF(0, 0, 0, 0.33f); }
    // BubbleShadow::padding, for the items that draw its pictures.
    [[nodiscard]] static double shadowPadding() { return BubbleShadow::padding; }
    // The initials circle lets a little of the material show through.
    [[nodiscard]] static double initialsOpacity() { return 0.8; }
    // The addresses HiveImages gives the shadows of a bubble with initials or a
    // photo (BubbleShadow): the circle's own, and the whole bubble's with a badge
    // of that size.
    Q_INVOKABLE static QUrl firstShadowSource(bool initials);
    Q_INVOKABLE static QUrl shadowSource(bool initials, QSizeF badgeSize);
    // The system font at 24, semibold.
    [[nodiscard]] static QFont initialsFont() {
        QFont font;
        font.setPixelSize(24);
        font.setWeight(QFont::DemiBold);
        return font;
    }
};
