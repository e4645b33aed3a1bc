#pragma once

#include "bubbleshadow.h"

#include <QImage>
#include <QQuickImageProvider>
#include <QSizeF>
#include <QString>
#include <QUrl>

class QQmlEngine;

// The pictures the hive's bubbles draw, each made once and shared: a photo cut to
// the circle, one for every distinct photo, and the shadows, one for every fill
// (and size of badge). Image items showing the same address share one texture (Qt Quick
// keeps one per picture it loaded), so a bubble brings no layer and no texture of
// its own, however many are in view.
//
// The addresses are "image://hive/…", served by the provider that install() puts on
// an engine. A photo has an address while something holds it.
class HiveImages : public QQuickImageProvider {
public:
    static constexpr const char* providerId = "hive";

    HiveImages() : QQuickImageProvider(QQuickImageProvider::Image) {}

    // Puts the provider on the engine unless it has it already.
    static void install(QQmlEngine* engine);

    // The address of the photo's picture; it is served until every holder has let it go.
    [[nodiscard]] static QUrl holdPhoto(const QImage& photo);
    static void releasePhoto(const QImage& photo);

    // The addresses of the shadows of a bubble with that fill (and badge).
    [[nodiscard]] static QUrl firstShadowSource(BubbleShadow::Fill fill);
    [[nodiscard]] static QUrl secondShadowSource(BubbleShadow::Fill fill, QSizeF badgeSize);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
