#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// A contact's photo filling a circle: scaled with its aspect ratio kept until it
// covers the item, centred, and cut to the circle inscribed in the item.
class ContactPhoto : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    // A QImage; anything else draws nothing. (QML has no image type to declare.)
    Q_PROPERTY(QVariant image READ imageValue WRITE setImageValue NOTIFY imageChanged)

public:
    explicit ContactPhoto(QQuickItem* parent = nullptr);

    [[nodiscard]] const QImage& image() const { return m_image; }
    void setImage(const QImage& image);
    [[nodiscard]] QVariant imageValue() const { return m_image; }
    void setImageValue(const QVariant& image) { setImage(image.value<QImage>()); }

    // Where the photo is drawn for a square of `size`: covering it, centred.
    [[nodiscard]] static QRectF fillRect(QSizeF imageSize, QSizeF size);
    // Draws `image` as the item draws it, in a circle filling a square of `size`.
    static void paintCircle(QPainter* painter, const QImage& image, QSizeF size);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void imageChanged();

private:
    QImage m_image;
};
