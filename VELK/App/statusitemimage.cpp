#include "statusitemimage.h"

#include "theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace StatusItemImage {

namespace {

// The squares trays give their items, from small panels to large ones.
const int traySides[] = {16, 22, 24, 32, 48, 64};

// Narrower digits than this are harder to read than smaller ones.
constexpr int narrowest = 60;

// Room between the title's ink and the edges of its badge.
qreal horizontalPadding(int side) {
    return std::max(1.5, side / 12.0);
}

qreal verticalPadding(int side) {
    return std::max(1.0, side / 14.0);
}

} // namespace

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

QFont titleFont(const QString& title, int side) {
    QFont font;
    font.setBold(true);
    font.setPixelSize(std::max(side / 2, 1));
    // Digits as tall as a digit or two have, narrower for a longer title; only
    // when even narrow ones do not fit, smaller, a pixel at a time.
    const qreal room = side - 2 * horizontalPadding(side);
    const auto fits = [&] { return QFontMetricsF(font).tightBoundingRect(title).width() <= room; };
    for (int stretch = QFont::Unstretched; stretch >= narrowest && !fits(); stretch -= 5)
        font.setStretch(stretch);
    while (!fits() && font.pixelSize() > 1)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

QImage composed(const QImage& image, const QString& title, int side) {
    side = std::max(side, 1);
    QImage canvas(side, side, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    if (!image.isNull())
        painter.drawImage(QRectF(0, 0, side, side), image, QRectF(image.rect()));
    if (title.isEmpty())
        return canvas;

    const QFont font = titleFont(title, side);
    const QRectF ink = QFontMetricsF(font).tightBoundingRect(title);
    const qreal height = ink.height() + 2 * verticalPadding(side);
    const qreal width = std::min<qreal>(std::max(ink.width() + 2 * horizontalPadding(side), height), side);
    const QRectF badge(side - width, side - height, width, height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::red());
    painter.drawRoundedRect(badge, height / 2, height / 2);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Placed by its ink, not its advance, so the digits sit in the badge's middle.
    painter.drawText(badge.center() - ink.center(), title);
    return canvas;
}

QIcon trayIcon(const QImage& image, const QString& title) {
    QIcon icon;
    for (const int side : traySides)
        icon.addPixmap(QPixmap::fromImage(composed(image, title, side)));
    return icon;
}

} // namespace StatusItemImage
