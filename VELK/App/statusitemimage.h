#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace StatusItemImage {

// A new transparent image of `size` with the whole of `source` drawn, smoothly
// scaled, into the rectangle `inset` points inside its edges.
[[nodiscard]] QImage resized(const QImage& source, QSize size, qreal inset);

// What a tray shows for an item: the image at the left, vertically centred, and
// the title right of it, on a canvas `length` wide and as high as the image.
// Trays give every item one square icon, so the item's title has to be drawn in.
[[nodiscard]] QImage composed(const QImage& image, const QString& title, qreal length);

} // namespace StatusItemImage
