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
    const QSizeF scaled = imageSize.scaled(size, Qt::KeepAspectRatioByExpanding);
    return {QPointF((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2), scaled};
}

void ContactPhoto::paint(QPainter* painter) {
    const QSizeF size(width(), height());
    const QRectF target = fillRect(m_image.size(), size);
    if (target.isEmpty())
        return;
    // Filling the circle with the photo as its brush keeps the edge antialiased,
    // which a clip path would not.
    QTransform transform;
    transform.translate(target.x(), target.y());
    transform.scale(target.width() / m_image.width(), target.height() / m_image.height());
    QBrush brush(m_image);
    brush.setTransform(transform);
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawEllipse(QRectF(QPointF(), size));
}
