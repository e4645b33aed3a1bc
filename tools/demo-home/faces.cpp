#include "faces.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace DemoFaces {

QByteArray portrait(const Look& look, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 100.0, size / 100.0);
        painter.setPen(Qt::NoPen);

        QPainterPath disc;
        disc.addEllipse(QRectF(0, 0, 100, 100));
        painter.setClipPath(disc);
        painter.fillRect(QRectF(0, 0, 100, 100), look.background);

        // Shoulders, then hair that falls behind the head, then the head.
        painter.setBrush(look.background.darker(140));
        painter.drawEllipse(QRectF(18, 74, 64, 50));
        painter.setBrush(look.skin.darker(108));
        painter.drawRect(QRectF(43, 62, 14, 14));
        painter.setBrush(look.hair);
        if (look.longHair)
            painter.drawRoundedRect(QRectF(25, 22, 50, 56), 20, 20);
        painter.setBrush(look.skin);
        painter.drawEllipse(QRectF(30, 24, 40, 46));
        painter.setBrush(look.hair);
        painter.drawChord(QRectF(28, 18, 44, 34), 0, 180 * 16);

        painter.setBrush(QColor(40, 32, 30));
        painter.drawEllipse(QRectF(39, 44, 5, 6));
        painter.drawEllipse(QRectF(56, 44, 5, 6));
        if (look.glasses) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(QColor(50, 50, 60), 1.8));
            painter.drawEllipse(QRectF(35, 41, 13, 12));
            painter.drawEllipse(QRectF(52, 41, 13, 12));
            painter.drawLine(QPointF(48, 46), QPointF(52, 46));
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(150, 70, 70), 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(QRectF(41, 50, 18, 12), 200 * 16, 140 * 16);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace DemoFaces
