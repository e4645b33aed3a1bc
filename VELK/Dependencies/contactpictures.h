#pragma once

#include "contactpicture.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

// The pictures of the address book's photos, as the views draw them. Each photo is
// decoded once for as long as its card keeps it, away from the main thread, and
// straight to the largest size it is drawn at: a hive bubble, at the screens' pixel
// ratio. A phone camera's photo decoded whole takes seconds and fifty megabytes, to
// be drawn a hundred points across.
//
// The decodes run on a thread of their own, not on the shared pool: the process
// waits for that pool when it ends, and quitting must not wait for photos. When the
// application quits, the decodes not started are dropped and the one running is
// waited for only briefly.
class ContactPictures : public QObject {
    Q_OBJECT
public:
    // Decodes a photo to cover a square of `side` pixels; called on any thread.
    using Decoder = std::function<std::optional<QImage>(const QByteArray& photo, int side)>;

    // The side in points of the largest place a photo is drawn (a hive bubble).
    static constexpr int drawnSide = 100;

    explicit ContactPictures(QObject* parent = nullptr);
    ~ContactPictures() override;

    // Seams: the decoder, the pixels per point (by default the largest device pixel
    // ratio among the screens, 1 without a screen), and how long quitting waits for
    // a decode under way (half a second).
    void setDecoder(Decoder decoder) { m_decoder = std::move(decoder); }
    void setPixelRatio(std::function<qreal()> ratio) { m_pixelRatio = std::move(ratio); }
    void setQuitWait(std::chrono::milliseconds wait) { m_quitWait = wait; }
    [[nodiscard]] static qreal screenPixelRatio();
    // The side in pixels pictures are decoded to now.
    [[nodiscard]] int side() const;

    // Decodes, one after another (so one camera photo at a time is in memory), those
    // of `photos` not held yet at side(). A photo that another call is decoding
    // already is awaited, not decoded twice.
    QCoro::Task<void> prepare(QList<QByteArray> photos);
    // The picture of `photo`, none when it is no readable picture. A photo that
    // prepare() did not decode is decoded here, on the calling thread.
    [[nodiscard]] std::optional<QImage> picture(const QByteArray& photo);
    // Ends a grouping pass: pictures that neither this pass nor the one before asked
    // for are let go.
    void endPass();
    // Drops the decodes not started and waits for the one under way at most the quit
    // wait; later decodes give no picture. Called when the application quits.
    void stop();

private:
    struct Entry {
        int side = 0;
        std::optional<QImage> picture;
        int pass = 0; // the last pass that asked for it
    };
    struct Decoding {
        QFuture<std::optional<QImage>> result;
        int side = 0;
        quint64 number = 0; // tells a decoding from a later one of the same photo
    };
    QFuture<std::optional<QImage>> startDecoding(const QByteArray& photo, int side) const;
    void keep(const QByteArray& photo, int side, std::optional<QImage> picture);

    Decoder m_decoder;
    std::function<qreal()> m_pixelRatio;
    QHash<QByteArray, Entry> m_pictures;
    QHash<QByteArray, Decoding> m_decoding;
    int m_pass = 0;
    quint64 m_decodings = 0;
    // One thread. Not a child: deleting a pool waits for its work.
    QThreadPool* m_pool;
    std::shared_ptr<std::atomic<bool>> m_stopped = std::make_shared<std::atomic<bool>>(false);
    std::chrono::milliseconds m_quitWait{500};
};
