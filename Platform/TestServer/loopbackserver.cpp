#include "loopbackserver.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Reads the first request on `socket` and calls `answer` once it is whole.
void whenRequestRead(QTcpSocket* socket, std::function<void()> answer) {
    // Kept in shared pointers so the lambda, which Qt stores and calls on each readyRead, can
    // gather bytes across calls without being mutable.
    auto buffer = std::make_shared<QByteArray>();
    auto answered = std::make_shared<bool>(false);
    QObject::connect(socket, &QTcpSocket::readyRead, socket,
                     [socket, buffer, answered, answer = std::move(answer)] {
                         // Once answered, later bytes are read and dropped, so they do not pile up
                         // and `answer` never runs a second time.
                         if (*answered) {
                             socket->readAll();
                             return;
                         }
                         buffer->append(socket->readAll());
                         // Nothing can be judged until the blank line that ends the headers has
                         // arrived.
                         const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
                         if (headerEnd < 0)
                             return;
                         qsizetype contentLength = 0;
                         // Header names are matched in lower case, and mid(15) skips the 15
                         // characters of "content-length:". Without the header the body counts as
                         // empty, and a repeated header keeps its last value.
                         for (const QByteArray& line : buffer->left(headerEnd).split('\n')) {
                             const QByteArray trimmed = line.trimmed();
                             if (trimmed.toLower().startsWith("content-length:"))
                                 contentLength = trimmed.mid(15).trimmed().toLongLong();
                         }
                         // The request is whole once the headers, the four bytes of the blank line
                         // and the body are in: with headerEnd 100 and Content-Length 20, that
                         // takes 124 bytes.
                         if (buffer->size() < headerEnd + 4 + contentLength)
                             return;
                         *answered = true;
                         answer();
                     });
}

// What a BIO holds, as bytes.
QByteArray contents(BIO* bio) {
    // BIO_get_mem_data points `data` at the BIO's own buffer, and the QByteArray constructor
    // copies it before the BIO is freed.
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, size);
}

// The TLS servers' certificate and key: self-signed, for 127.0.0.1, made once.
// Making it trusts it: the process's requests check it as they would a public one.
QSslConfiguration loopbackTlsConfiguration() {
    // A function-local static, so the certificate is made and added to the default configuration
    // once per process, however many TLS servers are built.
    static const QSslConfiguration configuration = [] {
        using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
        using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;
        using Memory = std::unique_ptr<BIO, decltype(&BIO_free)>;
        using Extension = std::unique_ptr<X509_EXTENSION, decltype(&X509_EXTENSION_free)>;
        const Key key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
        const Certificate certificate(X509_new(), &X509_free);
        if (!key || !certificate)
            qFatal("the loopback certificate could not be made");
        X509_set_version(certificate.get(), 2); // version 3, for the address extension
        ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
        // Valid from an hour before now until a week after, so it is already valid when it is
        // first checked.
        X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 7 * 24 * 3600);
        X509_set_pubkey(certificate.get(), key.get());
        X509_NAME* name = X509_get_subject_name(certificate.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, and the certificate is signed with its own key: it
        // is self-signed.
        X509_set_issuer_name(certificate.get(), name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        // Both the issuer and the subject of the extension context are this certificate.
        X509V3_set_ctx(&context, certificate.get(), certificate.get(), nullptr, nullptr, 0);
        // The IP entry names the address that url() puts in the URL.
        const Extension address(X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1"),
                                &X509_EXTENSION_free);
        if (!address || !X509_add_ext(certificate.get(), address.get(), -1) ||
            !X509_sign(certificate.get(), key.get(), EVP_sha256()))
            qFatal("the loopback certificate could not be signed");

        const Memory certificatePem(BIO_new(BIO_s_mem()), &BIO_free);
        const Memory keyPem(BIO_new(BIO_s_mem()), &BIO_free);
        if (!PEM_write_bio_X509(certificatePem.get(), certificate.get()) ||
            !PEM_write_bio_PrivateKey(keyPem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr))
            qFatal("the loopback certificate could not be written");
        const QSslCertificate ours(contents(certificatePem.get()), QSsl::Pem);
        const QSslKey ourKey(contents(keyPem.get()), QSsl::Ec, QSsl::Pem);
        if (ours.isNull() || ourKey.isNull())
            qFatal("the loopback certificate could not be read back");

        // Changes the process-wide default, so the certificate is trusted by any configuration
        // taken from the default after this call.
        QSslConfiguration defaults = QSslConfiguration::defaultConfiguration();
        defaults.addCaCertificate(ours);
        QSslConfiguration::setDefaultConfiguration(defaults);

        // The server's copy also carries the added authority, plus its own certificate and key.
        QSslConfiguration server = defaults;
        server.setLocalCertificate(ours);
        server.setPrivateKey(ourKey);
        return server;
    }();
    return configuration;
}

// Only GET and POST are routed, so every other method is recorded as "OTHER".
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

// Port 0 lets the system choose. listen() returns the chosen port, or 0 on failure.
LoopbackServer::LoopbackServer(QObject* parent) : QObject(parent), m_server(std::make_unique<QHttpServer>()) {
    m_port = m_server->listen(QHostAddress::LocalHost, 0);
    if (m_port == 0)
        qFatal("the loopback server could not listen");
}

LoopbackServer::~LoopbackServer() {
    // Held responders are destroyed here in the body, and so before any member, the server
    // included.
    m_held.clear();
}

void LoopbackServer::on(const QString& path, Handler handler) {
    m_server->route(path, QHttpServerRequest::Method::Post | QHttpServerRequest::Method::Get,
                    [this, handler](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                        RecordedRequest recorded;
                        recorded.method = methodName(request.method());
                        recorded.path = request.url().path();
                        recorded.query = request.query();
                        // Names are lower-cased so tests can look them up by one spelling. A
                        // header sent twice keeps its last value, since QHash::insert replaces.
                        for (const auto& [name, value] : request.headers())
                            recorded.headers.insert(name.toLower(), value);
                        recorded.body = request.body();
                        // Recorded before the handler runs, so held requests show up in requests()
                        // too.
                        m_requests.append(recorded);

                        const CannedResponse response = handler(recorded);
                        // A held responder is moved into m_held, which leaves the connection open
                        // and unanswered until answerHeld() takes it, oldest first.
                        if (response.hold) {
                            m_held.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
                        } else {
                            responder.write(response.body, response.contentType,
                                            QHttpServerResponder::StatusCode(response.status));
                        }
                        // Emitted after the answer is written or held, so a slot already finds the
                        // request in requests().
                        Q_EMIT requestReceived();
                    });
}

QUrl LoopbackServer::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QList<RecordedRequest> LoopbackServer::requests() const {
    return m_requests;
}

bool LoopbackServer::answerHeld(const CannedResponse& response) {
    if (m_held.empty())
        return false;
    // The front is the request held longest.
    const std::unique_ptr<QHttpServerResponder> responder = std::move(m_held.front());
    m_held.erase(m_held.begin());
    responder->write(response.body, response.contentType, QHttpServerResponder::StatusCode(response.status));
    return true;
}

RawLoopbackServer::RawLoopbackServer(QByteArray rawAnswer, Transport transport, QObject* parent)
    : QObject(parent), m_answer(std::move(rawAnswer)), m_transport(transport) {
    // QSslServer does the handshake itself before it offers the connection.
    if (transport == Transport::tls) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(loopbackTlsConfiguration());
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("the raw loopback server could not listen");
    // A TLS connection is pending once its handshake is done.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several connections, so every pending one is taken.
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            ++m_connections;
            // The answer may be empty; the connection is then closed without a byte.
            // disconnectFromHost() closes only after the pending bytes are written.
            whenRequestRead(socket, [this, socket] {
                socket->write(m_answer);
                socket->flush();
                socket->disconnectFromHost();
            });
            // The socket is freed once the connection is closed by either side.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

RawLoopbackServer::~RawLoopbackServer() = default;

QUrl RawLoopbackServer::url() const {
    // The scheme follows the transport: https over TLS, http otherwise.
    return QUrl(QStringLiteral("%1://127.0.0.1:%2")
                    .arg(m_transport == Transport::tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(m_server->serverPort()));
}

StreamingLoopbackServer::StreamingLoopbackServer(Pace pace, QObject* parent)
    : QObject(parent), m_server(std::make_unique<QTcpServer>()), m_pace(pace) {
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("the streaming loopback server could not listen");
    connect(m_server.get(), &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            ++m_connections;
            ++m_open;
            // The timer is a child of the socket, so it goes when the socket goes.
            auto* timer = new QTimer(socket);
            timer->setInterval(m_pace.interval);
            // The bytes still to send for this connection, shared so the timer's lambda can count
            // them down.
            auto left = std::make_shared<qint64>(m_pace.length);
            connect(timer, &QTimer::timeout, socket, [this, socket, timer, left] {
                // Writes no faster than the client reads, as a real server would.
                if (socket->bytesToWrite() > 4 * m_pace.chunk)
                    return;
                // The last piece may be short: with length 10 and chunk 4, the pieces are 4, 4 and
                // 2, and then the connection closes. With length 0, the first tick writes nothing
                // and closes at once.
                const qint64 size = std::min(*left, m_pace.chunk);
                socket->write(QByteArray(size, 'x'));
                *left -= size;
                if (*left == 0) {
                    timer->stop();
                    socket->disconnectFromHost();
                }
            });
            // The timer starts only after the header is written, so body bytes never come before
            // it.
            whenRequestRead(socket, [socket, timer, this] {
                socket->write(QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                                "Content-Length: ") +
                              QByteArray::number(m_pace.length) + QByteArrayLiteral("\r\n\r\n"));
                timer->start();
            });
            // Counted as closed whichever side ends the connection.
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

EndlessLoopbackServer::EndlessLoopbackServer() {
    // SOCK_CLOEXEC keeps the listener out of any child processes.
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address's port is left at 0, so bind() takes a free one, which getsockname() reads back.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_listener, 64) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        qFatal("the endless loopback server could not listen");
    m_port = ntohs(address.sin_port);
    // Started last, once m_port is set.
    m_acceptor = std::thread([this] { acceptConnections(); });
}

// The steps run in order. Flag the stop and wake the waiting connections, wake accept() by
// shutting down the listener, and join the acceptor so no new socket or thread appears. Then shut
// down each connection to wake its recv() or poll(), join the threads, and only then close the
// descriptors, so none is reused while a thread still holds it.
EndlessLoopbackServer::~EndlessLoopbackServer() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_progress.notify_all();
    }
    // Wakes the threads blocked in accept(), recv() and send().
    ::shutdown(m_listener, SHUT_RDWR);
    m_acceptor.join();
    {
        const std::lock_guard lock(m_mutex);
        for (const int socket : m_sockets)
            ::shutdown(socket, SHUT_RDWR);
    }
    for (std::thread& thread : m_threads)
        thread.join();
    for (const int socket : m_sockets)
        ::close(socket);
    ::close(m_listener);
}

QUrl EndlessLoopbackServer::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void EndlessLoopbackServer::acceptConnections() {
    while (!m_stopping) {
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) {
            // Interrupted or aborted accepts are retried; any other failure, including the
            // listener's shutdown, ends the thread.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        // m_sockets and m_threads are guarded because the destructor walks them.
        const std::lock_guard lock(m_mutex);
        m_sockets.push_back(socket);
        ++m_connections;
        ++m_open;
        m_threads.emplace_back([this, socket] { serve(socket); });
    }
}

void EndlessLoopbackServer::serve(int socket) {
    // The request, up to the end of its body.
    QByteArray request;
    char buffer[16 * 1024];
    for (;;) {
        const qsizetype headerEnd = request.indexOf("\r\n\r\n");
        if (headerEnd >= 0) {
            qsizetype contentLength = 0;
            for (const QByteArray& line : request.left(headerEnd).split('\n')) {
                const QByteArray trimmed = line.trimmed();
                if (trimmed.toLower().startsWith("content-length:"))
                    contentLength = trimmed.mid(15).trimmed().toLongLong();
            }
            // The same framing rule as whenRequestRead(): headers, the blank line, then
            // Content-Length bytes of body.
            if (request.size() >= headerEnd + 4 + contentLength)
                break;
        }
        const ssize_t received = ::recv(socket, buffer, sizeof buffer, 0);
        // A client that closes or fails before its request is whole leaves without being counted
        // in m_requestsRead.
        if (received <= 0) {
            --m_open;
            return;
        }
        request.append(buffer, received);
    }

    {
        std::unique_lock lock(m_mutex);
        ++m_requestsRead;
        m_progress.notify_all();
        // Each connection waits here until answerWhileBlocked() lets them all go at once, or the
        // server stops.
        m_progress.wait(lock, [this] { return m_answering || m_stopping; });
    }

    // A socket that stays full this long is one the client has stopped reading.
    constexpr int stallMilliseconds = 100;
    // The socket is polled with a timeout before each send and written without blocking. A poll
    // that times out marks the answer stalled and keeps waiting, and the next successful write
    // clears the mark.
    const auto sendAll = [this, socket](const QByteArray& bytes) {
        for (qsizetype sent = 0; sent < bytes.size();) {
            pollfd writable{socket, POLLOUT, 0};
            const int ready = ::poll(&writable, 1, stallMilliseconds);
            if (ready == 0) {
                const std::lock_guard lock(m_mutex);
                m_stalled = true;
                m_progress.notify_all();
                continue;
            }
            // m_stopping is checked only after poll returns, which is at most one stall period
            // later.
            if (m_stopping || (ready < 0 && errno != EINTR))
                return false;
            if (ready < 0)
                continue;
            const ssize_t count = ::send(socket, bytes.constData() + sent, size_t(bytes.size() - sent),
                                         MSG_NOSIGNAL | MSG_DONTWAIT);
            if (count < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (count <= 0)
                return false;
            sent += count;
            // m_written is atomic, so it is counted outside the lock; the stall mark is cleared
            // under the lock so the waiter sees it.
            m_written += count;
            const std::lock_guard lock(m_mutex);
            m_stalled = false;
            m_progress.notify_all();
        }
        return true;
    };
    constexpr qsizetype chunkSize = 64 * 1024;
    // One chunk of a chunked body: its size in hex, CRLF, the bytes, CRLF. 64 KiB is 0x10000, so
    // the size line reads "10000".
    const QByteArray chunk = QByteArray::number(chunkSize, 16) + "\r\n" + QByteArray(chunkSize, 'x') + "\r\n";
    bool open =
        sendAll("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
    // Until the client closes: then a write fails (the connection was reset).
    while (open && !m_stopping)
        open = sendAll(chunk);
    // Notified under the lock so a waiter sees the finished connection.
    --m_open;
    const std::lock_guard lock(m_mutex);
    m_progress.notify_all();
}

int EndlessLoopbackServer::requestsRead() const {
    const std::lock_guard lock(m_mutex);
    return m_requestsRead;
}

bool EndlessLoopbackServer::answerWhileBlocked(std::chrono::milliseconds bound) {
    // The third of the three numbers is the most the kernel lets a socket's buffer grow to.
    const auto largest = [](const char* path) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("%s cannot be read", path);
        // simplified() turns the whitespace into single spaces. The file holds three numbers and
        // the third is taken; any other count gives 0.
        const QList<QByteArray> numbers = file.readAll().simplified().split(' ');
        return numbers.size() == 3 ? numbers[2].toLongLong() : 0;
    };
    // With maxima of 6291456 and 4194304, the threshold is 6291456 + 4194304 + 1048576 = 11534336
    // bytes.
    const qint64 bytes =
        largest("/proc/sys/net/ipv4/tcp_rmem") + largest("/proc/sys/net/ipv4/tcp_wmem") + 1024 * 1024;

    std::unique_lock lock(m_mutex);
    m_answering = true;
    m_progress.notify_all();
    // Wakes on a stall, on passing the threshold, or at the bound. The result is the stall mark
    // alone, so a stall still counts when both happened.
    m_progress.wait_for(lock, bound, [this, bytes] { return m_stalled || m_written.load() > bytes; });
    return m_stalled;
}

// Listens on a port the system picks and closes it again, so the URL names a port where nothing
// listens any more.
QUrl refusingURL() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

// The status text is always "Redirect", whatever the code. An empty body and Connection: close let
// the client act without waiting for more bytes.
QByteArray redirectTo(const QUrl& location, int status) {
    return "HTTP/1.1 " + QByteArray::number(status) + " Redirect\r\nLocation: " + location.toEncoded() +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}
