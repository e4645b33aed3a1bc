#include "boundedreply.h"

#include <QNetworkReply>

#include <algorithm>
#include <utility>

namespace Network {

BoundedReply::BoundedReply(QNetworkReply* reply, qint64 maxBytes, std::chrono::milliseconds deadline)
    : QObject(reply), m_reply(reply), m_maxBytes(maxBytes) {
    reply->setReadBufferSize(readBufferBytes);
    // A request with a body starts on the next turn of the event loop, and only a
    // started request hands the size on to the network thread: this is handed on
    // right after the start, long before the first byte of the answer can come.
    const auto handOn = [reply] {
        QMetaObject::invokeMethod(
            reply, [reply] { reply->setReadBufferSize(readBufferBytes); }, Qt::QueuedConnection);
    };
    handOn();
    // A redirect the manager follows by itself starts a request of its own, queued
    // before this signal, which again knows no size until it is handed on.
    connect(reply, &QNetworkReply::redirected, this, handOn);
    connect(reply, &QNetworkReply::readyRead, this, &BoundedReply::read);
    connect(reply, &QNetworkReply::finished, &m_deadline, qOverload<>(&QTimer::stop));
    if (deadline > std::chrono::milliseconds::zero()) {
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] {
            // An answer already in whole is not taken back by the clock.
            if (m_cut != Cut::no || m_reply->isFinished())
                return;
            cutOffNow(Cut::timedOut);
        });
        m_deadline.start(deadline);
    }
}

void BoundedReply::read() {
    // After a cut whatever still comes stays in the reply's bounded buffer until
    // the abort throws it away.
    while (m_cut == Cut::no && m_reply->bytesAvailable() > 0) {
        const qint64 room = m_maxBytes - m_body.size();
        m_body.append(m_reply->read(std::min(m_reply->bytesAvailable(), room + 1)));
        if (m_body.size() > m_maxBytes)
            cutOffNow(Cut::tooLarge);
    }
}

void BoundedReply::cutOffNow(Cut why) {
    m_cut = why;
    m_body = QByteArray();
    m_deadline.stop();
    Q_EMIT cutOff(why);
    // Not from inside a signal of the reply or of this object: an abort announces
    // the reply's end at once, and whoever owns the reply may let go of it there.
    QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

QByteArray BoundedReply::takeBody() {
    read();
    if (m_cut != Cut::no)
        return {};
    return std::exchange(m_body, QByteArray());
}

} // namespace Network
