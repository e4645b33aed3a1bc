#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <chrono>

class QNetworkReply;

namespace Network {

// Bounds what one reply may cost, whatever the pace of its answer: the reply keeps
// no more than a small read buffer, which is read out here as data comes, and the
// reply is ended (its connection closed) once the answer grows past `maxBytes` or,
// when a deadline is given, once the whole request has taken longer.
//
// Without a read buffer size Qt's network thread reads an answer as fast as it
// arrives and queues it for the reply's thread; while that thread is behind, the
// reply reports no progress at all, so a limit checked on progress never sees an
// answer that comes faster than it is handed on.
class BoundedReply : public QObject {
    Q_OBJECT
public:
    enum class Cut { no, tooLarge, timedOut };

    // What the reply holds before it is read out.
    static constexpr qint64 readBufferBytes = 64 * 1024;

    // Made right after the request is sent; becomes a child of `reply`. A zero
    // deadline sets none.
    BoundedReply(QNetworkReply* reply, qint64 maxBytes,
                 std::chrono::milliseconds deadline = std::chrono::milliseconds::zero());

    [[nodiscard]] Cut cut() const { return m_cut; }
    [[nodiscard]] qint64 maxBytes() const { return m_maxBytes; }
    // The whole answer, once the reply has finished; nothing when it was cut.
    [[nodiscard]] QByteArray takeBody();

Q_SIGNALS:
    // Once, when the answer is cut; the reply is then aborted from the event loop.
    void cutOff(Network::BoundedReply::Cut why);

private:
    void read();
    void cutOffNow(Cut why);

    QNetworkReply* m_reply;
    qint64 m_maxBytes;
    QByteArray m_body;
    QTimer m_deadline;
    Cut m_cut = Cut::no;
};

} // namespace Network
