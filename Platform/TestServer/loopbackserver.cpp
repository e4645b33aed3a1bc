#include "loopbackserver.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {

// Reads the first request on `socket` and calls `answer` once it is whole.
void whenRequestRead(QTcpSocket* socket, std::function<void()> answer) {
    auto buffer = std::make_shared<QByteArray>();
    auto answered = std::make_shared<bool>(false);
    QObject::connect(socket, &QTcpSocket::readyRead, socket,
                     [socket, buffer, answered, answer = std::move(answer)] {
                         if (*answered) {
                             socket->readAll();
                             return;
                         }
                         buffer->append(socket->readAll());
                         const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
                         if (headerEnd < 0)
                             return;
                         qsizetype contentLength = 0;
                         for (const QByteArray& line : buffer->left(headerEnd).split('\n')) {
                             const QByteArray trimmed = line.trimmed();
                             if (trimmed.toLower().startsWith("content-length:"))
                                 contentLength = trimmed.mid(15).trimmed().toLongLong();
                         }
                         if (buffer->size() < headerEnd + 4 + contentLength)
                             return;
                         *answered = true;
                         answer();
                     });
}

QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    default:
        return "OTHER";
    }
}

} // namespace

LoopbackServer::LoopbackServer(QObject* parent) : QObject(parent), m_server(std::make_unique<QHttpServer>()) {
    m_port = m_server->listen(QHostAddress::LocalHost, 0);
    if (m_port == 0)
        qFatal("the loopback server could not listen");
}

LoopbackServer::~LoopbackServer() {
    m_held.clear();
}

void LoopbackServer::on(const QString& path, Handler handler) {
    m_server->route(path, QHttpServerRequest::Method::Post | QHttpServerRequest::Method::Get,
                    [this, handler](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                        RecordedRequest recorded;
                        recorded.method = methodName(request.method());
                        recorded.path = request.url().path();
                        recorded.query = request.query();
                        for (const auto& [name, value] : request.headers())
                            recorded.headers.insert(name.toLower(), value);
                        recorded.body = request.body();
                        m_requests.append(recorded);

                        const CannedResponse response = handler(recorded);
                        if (response.hold) {
                            m_held.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
                        } else {
                            responder.write(response.body, response.contentType,
                                            QHttpServerResponder::StatusCode(response.status));
                        }
                        Q_EMIT requestReceived();
                    });
}

QUrl LoopbackServer::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QList<RecordedRequest> LoopbackServer::requests() const {
    return m_requests;
}

RawLoopbackServer::RawLoopbackServer(QByteArray rawAnswer, QObject* parent)
    : QObject(parent), m_server(std::make_unique<QTcpServer>()), m_answer(std::move(rawAnswer)) {
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("the raw loopback server could not listen");
    connect(m_server.get(), &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            ++m_connections;
            whenRequestRead(socket, [this, socket] {
                socket->write(m_answer);
                socket->flush();
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

RawLoopbackServer::~RawLoopbackServer() = default;

QUrl RawLoopbackServer::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()));
}

StreamingLoopbackServer::StreamingLoopbackServer(Pace pace, QObject* parent)
    : QObject(parent), m_server(std::make_unique<QTcpServer>()), m_pace(pace) {
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("the streaming loopback server could not listen");
    connect(m_server.get(), &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            ++m_connections;
            ++m_open;
            auto* timer = new QTimer(socket);
            timer->setInterval(m_pace.interval);
            auto left = std::make_shared<qint64>(m_pace.length);
            connect(timer, &QTimer::timeout, socket, [this, socket, timer, left] {
                // Writes no faster than the client reads, as a real server would.
                if (socket->bytesToWrite() > 4 * m_pace.chunk)
                    return;
                const qint64 size = std::min(*left, m_pace.chunk);
                socket->write(QByteArray(size, 'x'));
                *left -= size;
                if (*left == 0) {
                    timer->stop();
                    socket->disconnectFromHost();
                }
            });
            whenRequestRead(socket, [socket, timer, this] {
                socket->write(QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                                "Content-Length: ") +
                              QByteArray::number(m_pace.length) + QByteArrayLiteral("\r\n\r\n"));
                timer->start();
            });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                --m_open;
                socket->deleteLater();
                Q_EMIT connectionClosed();
            });
        }
    });
}

StreamingLoopbackServer::~StreamingLoopbackServer() = default;

QUrl StreamingLoopbackServer::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()));
}

QUrl refusingURL() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}
