/*
 * Maps QML's initials-or-photo flag to a BubbleShadow fill and forwards to HiveImages for the
 * shadow addresses.
 */
#include "hivelayout.h"

#include "hiveimages.h"

namespace {

BubbleShadow::Fill fill(bool initials) {
    return initials ? BubbleShadow::Fill::initials : BubbleShadow::Fill::photo;
}

} // namespace

QUrl HiveLayout::firstShadowSource(bool initials) {
    return HiveImages::firstShadowSource(fill(initials));
}

QUrl HiveLayout::shadowSource(bool initials, QSizeF badgeSize) {
    // An empty badge size gives an empty URL.
    if (badgeSize.isEmpty())
        return {};
    return HiveImages::secondShadowSource(fill(initials), badgeSize);
}
