#pragma once

#include "hiveview.h"

#include <QImage>
#include <QSizeF>

// The shadows of a hive bubble, as pictures. A bubble is shadowed twice: its
// circle and ring, then that with the badge at the top-right corner, each by a
// Gaussian blur of radius 3 in black at a third. Drawn live, that cost each bubble
// two offscreen layers and four blur passes; drawn here once, each picture serves
// every bubble with the same fill (and badge). They are made the way the live blur
// made them (the same kernel, samples and 8-bit steps between passes), so the
// bubbles look as they did.
class BubbleShadow {
public:
    // A photo fills the circle; the initials' blue over the thin material lets a
    // little of the shadow beneath show through.
    enum class Fill { photo, initials };

    // How far the shadows reach beyond the bubble on every side, in points. Each
    // picture is a square covering the bubble and this much all round, black with
    // the shadow's opacity, premultiplied, `pixelRatio` pixels per point.
    static constexpr double padding = 3;
    // The side of each picture in points.
    static constexpr double pictureSide = HiveView::cellSize + 2 * padding;

    // The circle's own shadow, which lies in the bubble's layer under the circle
    // and the badge. Under a photo, which is drawn beneath it, it is cut away.
    [[nodiscard]] static QImage first(Fill fill, double pixelRatio);
    // The shadow of the whole bubble with a badge of `badgeSize` (none when
    // empty), which lies under the bubble.
    [[nodiscard]] static QImage second(Fill fill, QSizeF badgeSize, double pixelRatio);
};
