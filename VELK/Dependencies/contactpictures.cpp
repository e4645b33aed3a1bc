/*
 * Keeps decoded contact photos keyed by their bytes, each tagged with the pixel side it was
 * decoded to and the last grouping pass that asked for it. prepare() starts decodes on a
 * one-thread pool and records them in m_decoding, so that overlapping calls share a decode; it
 * awaits them in order and moves the finished results into m_pictures. picture() reads from there,
 * decoding on the spot when the photo is missing or was decoded at another side. endPass() lets go
 * of entries that two passes have not touched. stop(), run on aboutToQuit, sets a shared flag that
 * makes queued decodes return nothing, then waits a bounded time.
 */
#include "contactpictures.h"

#include "unfinishedwork.h"

#include <QCoroFuture>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>
#include <QtConcurrent>

#include <cmath>

ContactPictures::ContactPictures(QObject* parent)
    : QObject(parent),
      m_decoder([](const QByteArray& photo, int side) { return ContactPicture::decode(photo, side); }),
      m_pixelRatio(&ContactPictures::screenPixelRatio), m_pool(new QThreadPool) {
    // With one thread the queued decodes run one after another, so at most one full-size photo is
    // being decoded at a time.
    m_pool->setMaxThreadCount(1);
    if (const QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &ContactPictures::stop);
}

ContactPictures::~ContactPictures() {
    stop();
    // A decode still under way after the wait keeps its pool, which is never deleted.
    if (m_pool->waitForDone(0))
        delete m_pool;
}

void ContactPictures::stop() {
    m_stopped->store(true);
    // Queued decodes still run, but they see the flag and return nothing at once, so the wait
    // mostly covers the decode under way.
    m_pool->waitForDone(int(m_quitWait.count()));
}

qreal ContactPictures::screenPixelRatio() {
    qreal ratio = 1;
    // Without a QGuiApplication, as in a console or test process, there are no screens to ask, and
    // the ratio stays 1.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (const QScreen* screen : QGuiApplication::screens())
            ratio = std::max(ratio, screen->devicePixelRatio());
    }
    return ratio;
}

int ContactPictures::side() const {
    // Example: a pixel ratio of 2 gives ceil(100 × 2) = 200 pixels, and a ratio of 1.5 gives 150.
    return int(std::ceil(drawnSide * m_pixelRatio()));
}

QCoro::Task<void> ContactPictures::prepare(QList<QByteArray> photos) {
    const int side = this->side();
    QList<QByteArray> awaited;
    for (const QByteArray& photo : std::as_const(photos)) {
        const auto held = m_pictures.find(photo);
        if (held != m_pictures.end() && held->side == side) {
            held->pass = m_pass;
            continue;
        }
        if (awaited.contains(photo))
            continue;
        const auto decoding = m_decoding.constFind(photo);
        if (decoding == m_decoding.cend() || decoding->side != side)
            m_decoding.insert(photo, Decoding{startDecoding(photo, side), side, ++m_decodings});
        awaited.append(photo);
    }
    QList<Decoding> decodings;
    for (const QByteArray& photo : std::as_const(awaited))
        decodings.append(m_decoding.value(photo));
    const QPointer<ContactPictures> self(this);
    for (const Decoding& decoding : std::as_const(decodings)) {
        co_await QFuture<std::optional<QImage>>(decoding.result);
        if (!self)
            co_return;
    }
    // Every result awaited is kept by whichever call resumes first.
    for (qsizetype i = 0; i < awaited.size(); ++i) {
        const Decoding& decoding = decodings.at(i);
        const auto current = m_decoding.constFind(awaited.at(i));
        if (current == m_decoding.cend() || current->number != decoding.number)
            continue; // kept already
        std::optional<QImage> picture = decoding.result.result();
        m_decoding.erase(current);
        keep(awaited.at(i), decoding.side, std::move(picture));
    }
}

QFuture<std::optional<QImage>> ContactPictures::startDecoding(const QByteArray& photo, int side) const {
    // The task captures copies of the decoder and the shared stop flag, not this, so a decode that
    // outlives the object reaches none of its members.
    return QtConcurrent::run(m_pool, [decoder = m_decoder, stopped = m_stopped, photo, side] {
        const UnfinishedWork running;
        // Once the application quits, the photos still waiting go undecoded.
        return stopped->load() ? std::nullopt : decoder(photo, side);
    });
}

void ContactPictures::keep(const QByteArray& photo, int side, std::optional<QImage> picture) {
    m_pictures.insert(photo, Entry{side, std::move(picture), m_pass});
}

std::optional<QImage> ContactPictures::picture(const QByteArray& photo) {
    const int side = this->side();
    auto held = m_pictures.find(photo);
    if (held == m_pictures.end() || held->side != side) {
        // A miss, or a picture kept at a side that no longer matches the pixel ratio, is decoded
        // again here on the calling thread.
        keep(photo, side, m_decoder(photo, side));
        held = m_pictures.find(photo);
    }
    held->pass = m_pass;
    return held->picture;
}

void ContactPictures::endPass() {
    // Example: at m_pass 5, entries last asked for in pass 3 or earlier are removed, and those
    // from passes 4 and 5 stay.
    m_pictures.removeIf(
        [this](const QHash<QByteArray, Entry>::iterator it) { return it->pass < m_pass - 1; });
    ++m_pass;
}
