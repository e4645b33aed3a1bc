#pragma once

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

namespace StatusItemImage {

// A new transparent image of `size` with the whole of `source` drawn, smoothly
// scaled, into the rectangle `inset` points inside its edges.
[[nodiscard]] QImage resized(const QImage& source, QSize size, qreal inset);

// What a tray shows for an item on a square of `side` pixels: the image filling
// the square and the title on a badge over its lower right corner. Trays give
// every item the same square, too small for a title beside the image, so the
// title is drawn in, set small enough to fit whole.
[[nodiscard]] QImage composed(const QImage& image, const QString& title, int side);

// The font the title is set in on a square of `side`.
[[nodiscard]] QFont titleFont(const QString& title, int side);

// The item drawn for each square a tray may give it; the tray picks its own size.
[[nodiscard]] QIcon trayIcon(const QImage& image, const QString& title);

} // namespace StatusItemImage
