#pragma once

#include "contactpicture.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

// The pictures of the address book's photos, as the views draw them. Each photo is
// decoded once for as long as its card keeps it, away from the main thread, and
// straight to the largest size it is drawn at: a hive bubble, at the screens' pixel
// ratio. A phone camera's photo decoded whole takes seconds and fifty megabytes, to
// be drawn a hundred points across.
class ContactPictures : public QObject {
    Q_OBJECT
public:
    // Decodes a photo to cover a square of `side` pixels; called on any thread.
    using Decoder = std::function<std::optional<QImage>(const QByteArray& photo, int side)>;

    // The side in points of the largest place a photo is drawn (a hive bubble).
    static constexpr int drawnSide = 100;

    explicit ContactPictures(QObject* parent = nullptr);

    // Seams: the decoder, and the pixels per point (by default the largest device
    // pixel ratio among the screens, 1 without a screen).
    void setDecoder(Decoder decoder) { m_decoder = std::move(decoder); }
    void setPixelRatio(std::function<qreal()> ratio) { m_pixelRatio = std::move(ratio); }
    [[nodiscard]] static qreal screenPixelRatio();
    // The side in pixels pictures are decoded to now.
    [[nodiscard]] int side() const;

    // Decodes, on the shared pool and one after another (so one camera photo at a time
    // is in memory), those of `photos` not held yet at side(). A photo that another
    // call is decoding already is awaited, not decoded twice.
    QCoro::Task<void> prepare(QList<QByteArray> photos);
    // The picture of `photo`, none when it is no readable picture. A photo that
    // prepare() did not decode is decoded here, on the calling thread.
    [[nodiscard]] std::optional<QImage> picture(const QByteArray& photo);
    // Ends a grouping pass: pictures that neither this pass nor the one before asked
    // for are let go.
    void endPass();

private:
    struct Entry {
        int side = 0;
        std::optional<QImage> picture;
        int pass = 0; // the last pass that asked for it
    };
    struct Decoding {
        QFuture<std::optional<QImage>> results;
        int batch = 0; // one per decoding task
        int index = 0; // of this photo's result
        int side = 0;
    };
    void keep(const QByteArray& photo, int side, std::optional<QImage> picture);

    Decoder m_decoder;
    std::function<qreal()> m_pixelRatio;
    QHash<QByteArray, Entry> m_pictures;
    QHash<QByteArray, Decoding> m_decoding;
    int m_pass = 0;
    int m_batches = 0;
};
