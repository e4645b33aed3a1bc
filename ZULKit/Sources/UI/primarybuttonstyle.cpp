/*
 * Each channel is pulled towards the colour's luminance grey by the saturation amount, and alpha
 * is kept: disabled pure red has grey 0.2126, so its red becomes about 0.41.
 */
#include "primarybuttonstyle.h"

QColor PrimaryButtonStyle::tint(const QColor& color, bool enabled) {
    const qreal amount = saturation(enabled);
    const qreal grey = 0.2126 * color.redF() + 0.7152 * color.greenF() + 0.0722 * color.blueF();
    const auto mix = [&](qreal channel) { return grey + (channel - grey) * amount; };
    return QColor::fromRgbF(float(mix(color.redF())), float(mix(color.greenF())), float(mix(color.blueF())),
                            color.alphaF());
}
