#include "statusitemimage.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace StatusItemImage {

QImage resized(const QImage& source, QSize size, qreal inset) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRectF target(inset, inset, size.width() - 2 * inset, size.height() - 2 * inset);
    painter.drawImage(target, source, QRectF(QPointF(0, 0), QSizeF(source.size())));
    return image;
}

QImage composed(const QImage& image, const QString& title, qreal length) {
    const int height = std::max(image.height(), 1);
    const int width = std::max(int(std::ceil(length)), image.width());
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.drawImage(QPointF(0, (height - image.height()) / 2.0), image);
    if (!title.isEmpty()) {
        QFont font;
        font.setPixelSize(std::max(height * 2 / 3, 8));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QGuiApplication::palette().color(QPalette::WindowText));
        const QRectF titleRect(image.width(), 0, width - image.width(), height);
        painter.drawText(titleRect, Qt::AlignCenter, title);
    }
    return canvas;
}

} // namespace StatusItemImage
