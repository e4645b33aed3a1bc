/*
 * Renders made-up faces into images and encodes them. portrait paints a face clipped to a disc on
 * a transparent square and returns PNG bytes. photo paints the same face centred on a flat
 * rectangle, adds grain to every pixel from a seeded xorshift generator, and returns JPEG bytes.
 * Both scale the painter so that drawFace works in a fixed 100 by 100 space whatever the pixel
 * size. Both then pass the finished image to encoded, which writes it into an in-memory buffer.
 */
#include "faces.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace DemoFaces {

namespace {

// The face in a 100 by 100 square of the painter's coordinates.
void drawFace(QPainter& painter, const Look& look) {
    // Shapes are filled without outlines; the glasses and the mouth below set their own pens.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // Shoulders, then hair that falls behind the head, then the head.
    painter.setBrush(look.background.darker(140));
    // The ellipse reaches y=124, past the 100-unit square, so only its top shows as shoulders; the
    // rest falls outside the clip or the image.
    painter.drawEllipse(QRectF(18, 74, 64, 50));
    painter.setBrush(look.skin.darker(108));
    painter.drawRect(QRectF(43, 62, 14, 14));
    painter.setBrush(look.hair);
    if (look.longHair)
        painter.drawRoundedRect(QRectF(25, 22, 50, 56), 20, 20);
    painter.setBrush(look.skin);
    painter.drawEllipse(QRectF(30, 24, 40, 46));
    painter.setBrush(look.hair);
    // Qt angles are in sixteenths of a degree, so 0 to 180*16 is the upper half of the ellipse, a
    // cap of hair over the head.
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
    // Angles run counter-clockwise from three o'clock, so starting at 200° and sweeping 140°
    // passes through 270°, the bottom, which makes a smile.
    painter.drawArc(QRectF(41, 50, 18, 12), 200 * 16, 140 * 16);
}

// A quality of -1 leaves the encoder at its default, which is how the PNG is saved.
QByteArray encoded(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

} // namespace

QByteArray portrait(const Look& look, int size) {
    // Premultiplied ARGB filled with transparent, so everything outside the clipped disc stays
    // transparent in the PNG.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // For the default size of 128 the scale is 1.28, which maps the 100-unit face onto the
        // whole image.
        painter.scale(size / 100.0, size / 100.0);
        QPainterPath disc;
        disc.addEllipse(QRectF(0, 0, 100, 100));
        painter.setClipPath(disc);
        painter.fillRect(QRectF(0, 0, 100, 100), look.background);
        drawFace(painter, look);
    }
    return encoded(image, "PNG");
}

QByteArray photo(const Look& look, QSize size, quint32 seed) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(look.background);
    {
        // The painter is scoped so that painting has ended before the grain loop touches the
        // pixels and before encoding.
        QPainter painter(&image);
        // The face goes into the centred square of the shorter side; for 4032x3024 the side is
        // 3024 and the drawing shifts 504 pixels right.
        const double side = std::min(size.width(), size.height());
        painter.translate((size.width() - side) / 2, (size.height() - side) / 2);
        painter.scale(side / 100.0, side / 100.0);
        drawFace(painter, look);
    }
    // Sensor grain: without it a flat drawing compresses to a fraction of a real photo.
    quint32 state = seed * 2654435761u + 1;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // A 13/17/5 xorshift step, taken once per pixel in row order, so the same seed and
            // size always give the same grain.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The noise lies in -12..12 and is added alike to all three channels, then clamped,
            // which lightens or darkens the pixel.
            const int noise = int(state % 25) - 12;
            const QRgb pixel = line[x];
            line[x] = qRgb(std::clamp(qRed(pixel) + noise, 0, 255), std::clamp(qGreen(pixel) + noise, 0, 255),
                           std::clamp(qBlue(pixel) + noise, 0, 255));
        }
    }
    // Quality 90 keeps much of the grain, which keeps the file large, as the header promises.
    return encoded(image, "JPEG", 90);
}

} // namespace DemoFaces
