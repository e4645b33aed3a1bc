#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The named styles every view uses instead of literal fonts, colours and spacings:
// the system's text styles, foreground levels, materials and standard paddings.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QFont largeTitle READ largeTitle CONSTANT)
    Q_PROPERTY(QFont title READ title CONSTANT)
    Q_PROPERTY(QFont headline READ headline CONSTANT)
    Q_PROPERTY(QFont body READ body CONSTANT)
    Q_PROPERTY(QFont caption READ caption CONSTANT)

    Q_PROPERTY(QColor primaryForeground READ primaryForeground CONSTANT)
    Q_PROPERTY(QColor secondaryForeground READ secondaryForeground CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor windowBackground READ windowBackground CONSTANT)
    Q_PROPERTY(QColor separator READ separator CONSTANT)
    Q_PROPERTY(QColor thinMaterial READ thinMaterial CONSTANT)
    Q_PROPERTY(QColor ultraThinMaterial READ ultraThinMaterial CONSTANT)

    Q_PROPERTY(QColor indigo READ indigo CONSTANT)
    Q_PROPERTY(QColor blue READ blue CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(QColor pink READ pink CONSTANT)
    Q_PROPERTY(QColor grey READ grey CONSTANT)

    Q_PROPERTY(qreal padding READ padding CONSTANT)
    Q_PROPERTY(qreal spacing READ spacing CONSTANT)

public:
    explicit Theme(QObject* parent = nullptr) : QObject(parent) {}

    // Text styles, sized in logical pixels like the original's points.
    [[nodiscard]] static QFont largeTitle() { return font(26); }
    [[nodiscard]] static QFont title() { return font(22); }
    [[nodiscard]] static QFont headline() { return font(13, QFont::Bold); }
    [[nodiscard]] static QFont body() { return font(13); }
    [[nodiscard]] static QFont caption() { return font(10); }
    // The same style, bold ("title, bold").
    Q_INVOKABLE static QFont bold(QFont font) {
        font.setWeight(QFont::Bold);
        return font;
    }

    [[nodiscard]] static QColor primaryForeground() { return QColor::fromRgbF(0, 0, 0, 0.85f); }
    [[nodiscard]] static QColor secondaryForeground() { return QColor::fromRgbF(0, 0, 0, 0.5f); }
    [[nodiscard]] static QColor accent() { return QColor(0x00, 0x7a, 0xff); }
    [[nodiscard]] static QColor windowBackground() { return QColor(0xec, 0xec, 0xec); }
    [[nodiscard]] static QColor separator() { return QColor::fromRgbF(0, 0, 0, 0.1f); }
    // Materials are translucent washes over what lies behind.
    [[nodiscard]] static QColor thinMaterial() { return QColor::fromRgbF(1, 1, 1, 0.7f); }
    [[nodiscard]] static QColor ultraThinMaterial() { return QColor::fromRgbF(1, 1, 1, 0.45f); }

    [[nodiscard]] static QColor indigo() { return QColor(0x58, 0x56, 0xd6); }
    [[nodiscard]] static QColor blue() { return QColor(0x00, 0x7a, 0xff); }
    [[nodiscard]] static QColor red() { return QColor(0xff, 0x3b, 0x30); }
    [[nodiscard]] static QColor pink() { return QColor(0xff, 0x2d, 0x55); }
    [[nodiscard]] static QColor grey() { return QColor(0x8e, 0x8e, 0x93); }
    // A named colour at an opacity ("grey at 0.2").
    Q_INVOKABLE static QColor withOpacity(QColor color, qreal opacity) {
        color.setAlphaF(float(opacity));
        return color;
    }

    // The default padding around a view and the default spacing of a stack.
    [[nodiscard]] static qreal padding() { return 16; }
    [[nodiscard]] static qreal spacing() { return 8; }

private:
    static QFont font(int pixelSize, QFont::Weight weight = QFont::Normal) {
        QFont font;
        font.setPixelSize(pixelSize);
        font.setWeight(weight);
        return font;
    }
};
