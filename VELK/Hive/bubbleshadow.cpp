#include "bubbleshadow.h"

#include "hivelayout.h"
#include "theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Alpha, one value a pixel, rows top to bottom, on a square of `side` pixels.
struct Plane {
    int side = 0;
    std::vector<double> alpha;

    explicit Plane(int side) : side(side), alpha(std::size_t(side) * std::size_t(side), 0.0) {}
    double& at(int x, int y) { return alpha[std::size_t(y) * std::size_t(side) + std::size_t(x)]; }
    [[nodiscard]] double at(int x, int y) const {
        return alpha[std::size_t(y) * std::size_t(side) + std::size_t(x)];
    }
};

// What an 8-bit layer keeps of a value between 0 and 1.
double stored(double value) {
    return std::round(std::clamp(value, 0.0, 1.0) * 255) / 255;
}

// The Gaussian blur the live shadow ran: radius 3 points with the default nine
// samples, both scaled by the pixel ratio; the samples spread over the radius at
// fractional steps, read between pixels, weighted by a normal curve of deviation
// (radius + 1) / 3.3333.
struct Blur {
    int kernelRadius = 0;
    double step = 0; // pixels between samples
    std::vector<double> weights;

    explicit Blur(double pixelRatio) {
        const double radius = HiveLayout::shadowRadius() * pixelRatio;
        const int samples = int(9 * pixelRatio);
        kernelRadius = std::max(0, samples / 2);
        step = kernelRadius > 0 ? radius / kernelRadius : 0;
        const double deviation = std::max(0.00001, (radius + 1.0) / 3.3333);
        double sum = 0;
        for (int i = -kernelRadius; i <= kernelRadius; ++i) {
            weights.push_back(std::exp(-double(i * i) / (2 * deviation * deviation)));
            sum += weights.back();
        }
        for (double& weight : weights)
            weight /= sum;
    }

    // One pass along a row or a column, transparent beyond the edges; the result
    // strengthened a little (the blur's thickness of 0.98) and clamped.
    [[nodiscard]] Plane pass(const Plane& in, bool horizontal) const {
        Plane out(in.side);
        const auto read = [&in, horizontal](int along, int across) {
            if (along < 0 || along >= in.side)
                return 0.0;
            return horizontal ? in.at(along, across) : in.at(across, along);
        };
        for (int across = 0; across < in.side; ++across) {
            for (int along = 0; along < in.side; ++along) {
                double sum = 0;
                for (int i = -kernelRadius; i <= kernelRadius; ++i) {
                    const double position = along + i * step;
                    const double first = std::floor(position);
                    const double fraction = position - first;
                    const int texel = int(first);
                    sum += weights[std::size_t(i + kernelRadius)] *
                           ((1 - fraction) * read(texel, across) + fraction * read(texel + 1, across));
                }
                const double value = std::clamp(sum / 0.98, 0.0, 1.0);
                (horizontal ? out.at(along, across) : out.at(across, along)) = value;
            }
        }
        return out;
    }

    // A shadow's alpha: the horizontal pass kept in an 8-bit layer, then the
    // vertical one in the shadow's colour.
    [[nodiscard]] Plane shadow(const Plane& source) const {
        Plane horizontal = pass(source, true);
        for (double& value : horizontal.alpha)
            value = stored(value);
        Plane result = pass(horizontal, false);
        const double opacity = HiveLayout::shadowColor().alphaF();
        for (double& value : result.alpha)
            value *= opacity;
        return result;
    }
};

// The alpha of what `paint` draws in black, in points with the bubble's top-left
// corner at (0, 0).
template <typename Paint> Plane mask(int side, double pixelRatio, Paint paint) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.scale(pixelRatio, pixelRatio);
        painter.translate(BubbleShadow::padding, BubbleShadow::padding);
        paint(painter);
    }
    Plane plane(side);
    for (int y = 0; y < side; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < side; ++x)
            plane.at(x, y) = qAlpha(line[x]) / 255.0;
    }
    return plane;
}

// `top` laid over `bottom`, kept in an 8-bit layer.
void layOver(Plane& bottom, const Plane& top) {
    for (std::size_t i = 0; i < bottom.alpha.size(); ++i)
        bottom.alpha[i] = stored(top.alpha[i] + bottom.alpha[i] * (1 - top.alpha[i]));
}

// The circle with its ring, and the circle alone.
Plane bubbleMask(BubbleShadow::Fill fill, int side, double pixelRatio) {
    const double cell = HiveLayout::cellSize();
    // The initials' blue at its opacity over the thin material.
    const double fillAlpha = fill == BubbleShadow::Fill::photo
                                 ? 1.0
                                 : HiveLayout::initialsOpacity() +
                                       Theme::thinMaterial().alphaF() * (1 - HiveLayout::initialsOpacity());
    return mask(side, pixelRatio, [cell, fillAlpha](QPainter& painter) {
        painter.setBrush(QColor::fromRgbF(0, 0, 0, float(fillAlpha)));
        painter.drawEllipse(QRectF(0, 0, cell, cell));
        const double ring = HiveLayout::ringWidth();
        QPainterPath band;
        band.addEllipse(QRectF(0, 0, cell, cell));
        band.addEllipse(QRectF(ring, ring, cell - 2 * ring, cell - 2 * ring));
        painter.setBrush(Qt::black);
        painter.drawPath(band);
    });
}

int sideFor(double pixelRatio) {
    return int(std::lround(BubbleShadow::pictureSide * pixelRatio));
}

// The first shadow as the bubble's layer keeps it: in 8 bits.
Plane firstShadow(const Plane& bubble, const Blur& blur) {
    Plane first = blur.shadow(bubble);
    for (double& value : first.alpha)
        value = stored(value);
    return first;
}

QImage picture(const Plane& alpha) {
    QImage image(alpha.side, alpha.side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < alpha.side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < alpha.side; ++x)
            line[x] = qRgba(0, 0, 0, int(std::lround(stored(alpha.at(x, y)) * 255)));
    }
    return image;
}

} // namespace

QImage BubbleShadow::first(Fill fill, double pixelRatio) {
    const int side = sideFor(pixelRatio);
    const Plane bubble = bubbleMask(fill, side, pixelRatio);
    Plane first = firstShadow(bubble, Blur(pixelRatio));
    if (fill == Fill::photo) {
        // Drawn over the photo, which hid it: only what shows beside the circle.
        const double cell = HiveLayout::cellSize();
        const Plane circle = mask(side, pixelRatio, [cell](QPainter& painter) {
            painter.setBrush(Qt::black);
            painter.drawEllipse(QRectF(0, 0, cell, cell));
        });
        for (std::size_t i = 0; i < first.alpha.size(); ++i)
            first.alpha[i] *= 1 - circle.alpha[i];
    }
    return picture(first);
}

QImage BubbleShadow::second(Fill fill, QSizeF badgeSize, double pixelRatio) {
    const double cell = HiveLayout::cellSize();
    const int side = sideFor(pixelRatio);
    const Blur blur(pixelRatio);
    const Plane bubble = bubbleMask(fill, side, pixelRatio);
    // The bubble's layer, which the second shadow blurs: the first shadow and the
    // circle, then the badge, cut to the bubble's rows.
    Plane layer = firstShadow(bubble, blur);
    for (int y = 0; y < side; ++y) {
        const double point = (y + 0.5) / pixelRatio - padding;
        if (point < 0 || point >= cell)
            for (int x = 0; x < side; ++x)
                layer.at(x, y) = 0;
    }
    layOver(layer, bubble);
    if (!badgeSize.isEmpty()) {
        layOver(layer, mask(side, pixelRatio, [cell, badgeSize](QPainter& painter) {
                    painter.setBrush(Qt::black);
                    const double radius = std::min(badgeSize.width(), badgeSize.height()) / 2;
                    painter.drawRoundedRect(QRectF(QPointF(cell - badgeSize.width(), 0), badgeSize), radius,
                                            radius);
                }));
    }
    return picture(blur.shadow(layer));
}
