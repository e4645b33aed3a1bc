#include "contactpictures.h"

#include <QCoroFuture>
#include <QGuiApplication>
#include <QPointer>
#include <QPromise>
#include <QScreen>
#include <QtConcurrent>

#include <cmath>

ContactPictures::ContactPictures(QObject* parent)
    : QObject(parent),
      m_decoder([](const QByteArray& photo, int side) { return ContactPicture::decode(photo, side); }),
      m_pixelRatio(&ContactPictures::screenPixelRatio) {}

qreal ContactPictures::screenPixelRatio() {
    qreal ratio = 1;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (const QScreen* screen : QGuiApplication::screens())
            ratio = std::max(ratio, screen->devicePixelRatio());
    }
    return ratio;
}

int ContactPictures::side() const {
    return int(std::ceil(drawnSide * m_pixelRatio()));
}

QCoro::Task<void> ContactPictures::prepare(QList<QByteArray> photos) {
    const int side = this->side();
    QList<QByteArray> missing;
    QList<QByteArray> awaited;
    for (const QByteArray& photo : std::as_const(photos)) {
        const auto held = m_pictures.constFind(photo);
        if (held != m_pictures.cend() && held->side == side) {
            m_pictures[photo].pass = m_pass;
            continue;
        }
        const auto decoding = m_decoding.constFind(photo);
        if (decoding != m_decoding.cend() && decoding->side == side) {
            awaited.append(photo);
            continue;
        }
        if (!missing.contains(photo))
            missing.append(photo);
    }
    if (!missing.isEmpty()) {
        QFuture<std::optional<QImage>> results =
            QtConcurrent::run([decoder = m_decoder, missing, side](QPromise<std::optional<QImage>>& promise) {
                for (const QByteArray& photo : missing)
                    promise.addResult(decoder(photo, side));
            });
        const int batch = ++m_batches;
        for (int i = 0; i < missing.size(); ++i)
            m_decoding.insert(missing.at(i), Decoding{results, batch, i, side});
        awaited += missing;
    }
    // Every result awaited is kept by whichever call resumes first.
    QList<Decoding> decodings;
    QHash<int, QFuture<std::optional<QImage>>> batches;
    for (const QByteArray& photo : std::as_const(awaited)) {
        const Decoding decoding = m_decoding.value(photo);
        decodings.append(decoding);
        batches.insert(decoding.batch, decoding.results);
    }
    const QPointer<ContactPictures> self(this);
    for (QFuture<std::optional<QImage>> results : std::as_const(batches)) {
        co_await results;
        if (!self)
            co_return;
    }
    for (qsizetype i = 0; i < awaited.size(); ++i) {
        const Decoding& decoding = decodings.at(i);
        const auto current = m_decoding.constFind(awaited.at(i));
        if (current == m_decoding.cend() || current->batch != decoding.batch)
            continue; // kept already
        std::optional<QImage> picture;
        if (decoding.results.resultCount() > decoding.index)
            picture = decoding.results.resultAt(decoding.index);
        m_decoding.erase(current);
        keep(awaited.at(i), decoding.side, std::move(picture));
    }
}

void ContactPictures::keep(const QByteArray& photo, int side, std::optional<QImage> picture) {
    m_pictures.insert(photo, Entry{side, std::move(picture), m_pass});
}

std::optional<QImage> ContactPictures::picture(const QByteArray& photo) {
    const int side = this->side();
    auto held = m_pictures.find(photo);
    if (held == m_pictures.end() || held->side != side) {
        keep(photo, side, m_decoder(photo, side));
        held = m_pictures.find(photo);
    }
    held->pass = m_pass;
    return held->picture;
}

void ContactPictures::endPass() {
    m_pictures.removeIf(
        [this](const QHash<QByteArray, Entry>::iterator it) { return it->pass < m_pass - 1; });
    ++m_pass;
}
