/*
 * Paints a photo into a circle: fillRect scales the image, aspect ratio kept, until it covers the
 * item and centres it, then paintCircle maps the image onto that rectangle as a brush and draws
 * the ellipse inscribed in the item. Setting an image schedules a repaint.
 */
#include "contactphoto.h"

#include <QPainter>

ContactPhoto::ContactPhoto(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void ContactPhoto::setImage(const QImage& image) {
    m_image = image;
    Q_EMIT imageChanged();
    update();
}

QRectF ContactPhoto::fillRect(QSizeF imageSize, QSizeF size) {
    if (imageSize.isEmpty() || size.isEmpty())
        return {};
    // A 200×100 image in a 50×50 square scales to 100×50 and is placed at (-25, 0), so equal
    // slices overflow left and right.
    const QSizeF scaled = imageSize.scaled(size, Qt::KeepAspectRatioByExpanding);
    return {QPointF((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2), scaled};
}

void ContactPhoto::paint(QPainter* painter) {
    paintCircle(painter, m_image, QSizeF(width(), height()));
}

void ContactPhoto::paintCircle(QPainter* painter, const QImage& image, QSizeF size) {
    const QRectF target = fillRect(image.size(), size);
    if (target.isEmpty())
        return;
    // Filling the circle with the photo as its brush keeps the edge antialiased,
    // which a clip path would not.
    QTransform transform;
    transform.translate(target.x(), target.y());
    transform.scale(target.width() / image.width(), target.height() / image.height());
    QBrush brush(image);
    brush.setTransform(transform);
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawEllipse(QRectF(QPointF(), size));
}
