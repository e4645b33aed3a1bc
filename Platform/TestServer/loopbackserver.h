#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QHttpServer;
class QHttpServerResponder;
class QTcpServer;

// Fake HTTP services on 127.0.0.1 for tests: they record what clients send and
// answer what the test tells them to.

struct RecordedRequest {
    QByteArray method;
    QString path;
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

struct CannedResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    // Keeps the connection open without ever answering (time-out tests).
    bool hold = false;
};

// A well-behaved HTTP server (Qt HTTP Server) on an ephemeral loopback port.
class LoopbackServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<CannedResponse(const RecordedRequest&)>;

    explicit LoopbackServer(QObject* parent = nullptr);
    ~LoopbackServer() override;

    // Answers POST and GET requests to `path` through the handler.
    void on(const QString& path, Handler handler);

    [[nodiscard]] QUrl url() const; // http://127.0.0.1:<port>
    [[nodiscard]] QList<RecordedRequest> requests() const;

    // Answers the longest held request with `response`; false when none is held.
    // Only for a request whose client is still waiting.
    bool answerHeld(const CannedResponse& response);

Q_SIGNALS:
    void requestReceived();

private:
    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
    QList<RecordedRequest> m_requests;
    std::vector<std::unique_ptr<QHttpServerResponder>> m_held;
};

// A server that misbehaves at the socket level: it reads the request and then
// writes the given raw bytes (possibly nothing, possibly a truncated answer)
// and closes the connection. Over TLS it shows a self-signed certificate for
// 127.0.0.1, made once per process, which the process's requests then trust as
// they would a public one (it joins the default TLS configuration's authorities).
class RawLoopbackServer : public QObject {
    Q_OBJECT
public:
    enum class Transport { plain, tls };

    explicit RawLoopbackServer(QByteArray rawAnswer, Transport transport = Transport::plain,
                               QObject* parent = nullptr);
    ~RawLoopbackServer() override;

    // http://127.0.0.1:<port>, or https:// over TLS.
    [[nodiscard]] QUrl url() const;
    [[nodiscard]] int connectionCount() const { return m_connections; }

private:
    std::unique_ptr<QTcpServer> m_server;
    QByteArray m_answer;
    Transport m_transport;
    int m_connections = 0;
};

// A server that answers at its own pace: after reading a request it sends a 200
// header announcing `length` bytes of body and then `chunk` bytes of it every
// `interval`, until all are sent or the client goes away. A huge length with a
// short interval is a flood; one byte at a long interval a trickle that never ends.
class StreamingLoopbackServer : public QObject {
    Q_OBJECT
public:
    struct Pace {
        qint64 length = 0;
        qint64 chunk = 1;
        std::chrono::milliseconds interval{1};
    };

    explicit StreamingLoopbackServer(Pace pace, QObject* parent = nullptr);
    ~StreamingLoopbackServer() override;

    [[nodiscard]] QUrl url() const;
    [[nodiscard]] int connectionCount() const { return m_connections; }
    // Connections the client has not closed yet.
    [[nodiscard]] int openConnections() const { return m_open; }

Q_SIGNALS:
    void connectionClosed();

private:
    std::unique_ptr<QTcpServer> m_server;
    Pace m_pace;
    int m_connections = 0;
    int m_open = 0;
};

// A server whose answer never ends: after reading a request it waits until the
// test lets it answer, then sends a 200 header and chunks of a chunked body, as
// fast as the connection takes them, until the client closes the connection. It
// works in threads of its own, so a busy or blocked event loop in the test does
// not slow it down.
class EndlessLoopbackServer {
public:
    EndlessLoopbackServer();
    ~EndlessLoopbackServer();
    EndlessLoopbackServer(const EndlessLoopbackServer&) = delete;
    EndlessLoopbackServer& operator=(const EndlessLoopbackServer&) = delete;

    [[nodiscard]] QUrl url() const;
    [[nodiscard]] int connectionCount() const { return m_connections.load(); }
    // Connections the client has not closed yet.
    [[nodiscard]] int openConnections() const { return m_open.load(); }
    // Requests read in whole; each waits for answerWhileBlocked().
    [[nodiscard]] int requestsRead() const;
    // Bytes handed to the connections so far, all of them together.
    [[nodiscard]] qint64 bytesWritten() const { return m_written.load(); }

    // Lets the connections answer, and blocks the calling thread meanwhile (a
    // test's event loop does not run, as in an application whose main thread is
    // busy) until the answer stalls: the client has stopped taking it in, and its
    // socket stayed full for a moment. False when, instead, more was written than
    // the two ends' socket buffers and a mebibyte besides can hold (the client
    // reads on without a bound), or the bound passed first.
    bool answerWhileBlocked(std::chrono::milliseconds bound = std::chrono::seconds(20));

private:
    void acceptConnections();
    void serve(int socket);

    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_open{0};
    std::atomic<qint64> m_written{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_progress;
    // Guarded by m_mutex.
    int m_requestsRead = 0;
    bool m_answering = false;
    bool m_stalled = false;
    std::vector<int> m_sockets;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

// A loopback address on which nothing listens: connections are refused.
[[nodiscard]] QUrl refusingURL();

// An answer, for a RawLoopbackServer, that sends the client to `location`.
[[nodiscard]] QByteArray redirectTo(const QUrl& location, int status);
