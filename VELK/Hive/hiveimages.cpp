/*
 * Serves the hive's shared pictures through one image provider. Photos live in a namespace-wide
 * table keyed by QImage::cacheKey, each with a holder count. holdPhoto and releasePhoto adjust
 * that count under a mutex, and requestImage copies the photo out under the same lock before
 * painting it cut to the circle at the requested size. Shadow addresses carry the fill and the
 * badge size in their path, and requestImage parses them back into BubbleShadow calls. Ids that
 * match neither prefix, or that are malformed, give a null image.
 */
#include "hiveimages.h"

#include "contactphoto.h"
#include "hiveview.h"

#include <QHash>
#include <QPainter>
#include <QQmlEngine>

#include <mutex>

namespace {

// These are the path segments of the ids. The photo and shadow prefixes end in a slash, so the
// rest of the id follows them directly.
const QString kPhoto = QStringLiteral("photo/");
const QString kShadow = QStringLiteral("shadow/");
const QString kPhotoFill = QStringLiteral("photo");
const QString kInitialsFill = QStringLiteral("initials");
const QString kFirst = QStringLiteral("first");
const QString kSecond = QStringLiteral("second");

// The photos held, by the key Qt gives a picture's pixels (copies share it); the
// provider may be asked from a loading thread.
struct HeldPhoto {
    QImage photo;
    int holders = 0;
};
std::mutex g_photosMutex;
QHash<qint64, HeldPhoto> g_photos;

QUrl address(const QString& id) {
    return QUrl(QStringLiteral("image://%1/%2").arg(QLatin1String(HiveImages::providerId), id));
}

// The side in pixels asked for, or the side in points at one pixel a point.
QSize sizeAsked(const QSize& requestedSize, double points) {
    // Example: with no requested size and 64 points the result is 64x64. A requested width of 128
    // with height 0 gives 128x64.
    const int side = int(points);
    return QSize(requestedSize.width() > 0 ? requestedSize.width() : side,
                 requestedSize.height() > 0 ? requestedSize.height() : side);
}

QImage photoPicture(qint64 key, const QSize& pixels) {
    QImage photo;
    {
        const std::lock_guard lock(g_photosMutex);
        // A missing key yields a default HeldPhoto whose null photo ends the request below. The
        // copy is taken under the lock and painted outside it, so painting does not block hold or
        // release.
        photo = g_photos.value(key).photo;
    }
    if (photo.isNull())
        return {};
    // As the photo item paints it, at the size it is shown.
    const double cell = HiveView::cellSize;
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // Scaling lets paintCircle draw in cell units. Asking for twice the cell's side in pixels
    // draws everything at scale 2.
    painter.scale(pixels.width() / cell, pixels.height() / cell);
    ContactPhoto::paintCircle(&painter, photo, QSizeF(cell, cell));
    return picture;
}

// "first/<fill>" or "second/<fill>/<badge width>x<badge height>".
QImage shadowPicture(const QString& id, const QSize& pixels) {
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() < 2 || (parts.at(1) != kPhotoFill && parts.at(1) != kInitialsFill))
        return {};
    const BubbleShadow::Fill fill =
        parts.at(1) == kPhotoFill ? BubbleShadow::Fill::photo : BubbleShadow::Fill::initials;
    // The ratio comes from the width alone, so a non-square request is scaled by its width.
    const double ratio = pixels.width() / BubbleShadow::pictureSide;
    if (parts.at(0) == kFirst && parts.size() == 2)
        return BubbleShadow::first(fill, ratio);
    if (parts.at(0) == kSecond && parts.size() == 3) {
        const QString badge = parts.at(2);
        // Example: "120x24" gives a badge of 120 by 24. A part that is not a number reads as 0.
        const QSizeF badgeSize(badge.section(QLatin1Char('x'), 0, 0).toDouble(),
                               badge.section(QLatin1Char('x'), 1, 1).toDouble());
        return BubbleShadow::second(fill, badgeSize, ratio);
    }
    return {};
}

QString fillName(BubbleShadow::Fill fill) {
    return fill == BubbleShadow::Fill::photo ? kPhotoFill : kInitialsFill;
}

} // namespace

void HiveImages::install(QQmlEngine* engine) {
    // The check keeps this idempotent: ContactCellState calls it for every instance, yet one
    // engine gets one provider.
    if (engine && !engine->imageProvider(QLatin1String(providerId)))
        engine->addImageProvider(QLatin1String(providerId), new HiveImages);
}

QUrl HiveImages::holdPhoto(const QImage& photo) {
    if (photo.isNull())
        return {};
    {
        const std::lock_guard lock(g_photosMutex);
        // operator[] creates the entry on the first hold. The photo is stored only then, so later
        // holders with the same key reuse the stored copy.
        HeldPhoto& held = g_photos[photo.cacheKey()];
        if (held.holders++ == 0)
            held.photo = photo;
    }
    // The key goes into the address, so images sharing their pixels share one address and, in Qt
    // Quick, one texture.
    return address(kPhoto + QString::number(photo.cacheKey()));
}

void HiveImages::releasePhoto(const QImage& photo) {
    if (photo.isNull())
        return;
    const std::lock_guard lock(g_photosMutex);
    const auto held = g_photos.find(photo.cacheKey());
    // A release without a matching entry is ignored. The entry is removed when its count returns
    // to zero.
    if (held != g_photos.end() && --held->holders == 0)
        g_photos.erase(held);
}

QUrl HiveImages::firstShadowSource(BubbleShadow::Fill fill) {
    return address(kShadow + kFirst + QLatin1Char('/') + fillName(fill));
}

QUrl HiveImages::secondShadowSource(BubbleShadow::Fill fill, QSizeF badgeSize) {
    return address(kShadow + kSecond + QLatin1Char('/') + fillName(fill) + QLatin1Char('/') +
                   QString::number(badgeSize.width()) + QLatin1Char('x') +
                   QString::number(badgeSize.height()));
}

QImage HiveImages::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    QImage picture;
    if (id.startsWith(kPhoto))
        picture =
            photoPicture(id.mid(kPhoto.size()).toLongLong(), sizeAsked(requestedSize, HiveView::cellSize));
    else if (id.startsWith(kShadow))
        picture = shadowPicture(id.mid(kShadow.size()), sizeAsked(requestedSize, BubbleShadow::pictureSide));
    // An id with neither prefix leaves the picture null, so the reported size is empty too.
    if (size)
        *size = picture.size();
    return picture;
}
