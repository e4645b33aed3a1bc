#include "chatservice.h"

#include "boundedreply.h"
#include "serviceaddress.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <coroutine>
#include <deque>
#include <utility>
#include <variant>

namespace OpenAI {
namespace {

// Network objects are released from the event loop: the last owner may let go
// of them while one of their own signals is still being delivered.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Resumes the awaiting coroutine from the event loop of `context`'s thread. An
// aborted reply announces its end from inside abort(), which may itself run in
// one of the reply's signals; what follows a request's end (its callers included)
// must not run there.
class NextTurnOfTheEventLoop {
public:
    explicit NextTurnOfTheEventLoop(QObject* context) : m_context(context) {}
    [[nodiscard]] bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const {
        QMetaObject::invokeMethod(
            m_context, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}

private:
    QObject* m_context;
};

QUrl endpoint(const QUrl& baseURL) {
    QUrl url = baseURL;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/chat/completions"));
    return url;
}

// The service's own explanation of an error status, when it gives one. It is
// shown to people, so it is kept short and the token is blotted out should the
// service echo it.
QString errorMessage(const QByteArray& body, const QString& token) {
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const QJsonValue error = object.value(QStringLiteral("error"));
    QString message =
        error.isObject() ? error.toObject().value(QStringLiteral("message")).toString() : error.toString();
    if (!token.isEmpty())
        message.replace(token, QStringLiteral("<redacted>"));
    constexpr qsizetype limit = 200;
    if (message.size() > limit)
        message = message.left(limit) + QStringLiteral("…");
    return message;
}

} // namespace

// The one network manager of a thread's chat requests (the application makes them
// all on the main thread), and the turns of those requests. Each manager runs a
// thread of its own, so one per request would pile threads up. A manager opens at
// most six connections to an origin and keeps what goes beyond them in a queue of
// its own, where a request's clock would already run; so no more than six requests
// to an origin are handed to it at a time, and the others wait here, in the order
// they were made, with no clock. Over HTTPS the manager may carry them all on one
// connection instead, which cannot be told before it is open; the same rule holds.
// The requests hold this; after the last one has ended it goes, and the next
// request makes it anew.
class SharedNetwork {
public:
    static constexpr int requestsPerOrigin = 6;

    // A request that waits for its turn.
    struct Waiter {
        std::coroutine_handle<> resume;
        bool withdrawn = false;
        QMetaObject::Connection onServiceEnd;
    };

    static std::shared_ptr<SharedNetwork> ofThisThread() {
        thread_local std::weak_ptr<SharedNetwork> current;
        if (std::shared_ptr<SharedNetwork> network = current.lock())
            return network;
        auto network = std::make_shared<SharedNetwork>();
        current = network;
        return network;
    }

    [[nodiscard]] QNetworkAccessManager* manager() const { return m_manager.get(); }

    // Takes a turn at once, when one is free and nobody waits.
    bool take(const QString& origin) {
        Lane& lane = m_lanes[origin];
        // Whoever waits does so because every turn is taken.
        if (lane.running >= requestsPerOrigin)
            return false;
        ++lane.running;
        return true;
    }

    void wait(const QString& origin, const std::shared_ptr<Waiter>& waiter) {
        m_lanes[origin].waiting.push_back(waiter);
    }

    // Takes a waiting request out of the queue; it resumes from the event loop.
    void withdraw(const QString& origin, const std::shared_ptr<Waiter>& waiter) {
        const auto lane = m_lanes.find(origin);
        if (lane == m_lanes.end())
            return;
        std::deque<std::shared_ptr<Waiter>>& waiting = lane->waiting;
        const auto found = std::find(waiting.begin(), waiting.end(), waiter);
        if (found == waiting.end())
            return;
        waiting.erase(found);
        waiter->withdrawn = true;
        resumeLater(waiter->resume);
    }

    // Hands an ended request's turn to the first one waiting, if any; it resumes
    // from the event loop, never inside the end of the other.
    void giveBack(const QString& origin) {
        const auto lane = m_lanes.find(origin);
        if (lane->waiting.empty()) {
            if (--lane->running == 0)
                m_lanes.erase(lane);
            return;
        }
        const std::shared_ptr<Waiter> next = lane->waiting.front();
        lane->waiting.pop_front();
        QObject::disconnect(next->onServiceEnd);
        resumeLater(next->resume);
    }

private:
    struct Lane {
        int running = 0;
        std::deque<std::shared_ptr<Waiter>> waiting;
    };

    void resumeLater(std::coroutine_handle<> waiting) const {
        QMetaObject::invokeMethod(
            m_manager.get(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }

    std::unique_ptr<QNetworkAccessManager, DeleteLater> m_manager{new QNetworkAccessManager};
    QHash<QString, Lane> m_lanes; // by origin
};

namespace {

// Awaits a request's turn to be handed to the manager: true when it is its turn,
// false when its service ended while it waited.
class TurnToSend {
public:
    TurnToSend(SharedNetwork& network, QString origin, QObject* lifetime)
        : m_network(network), m_origin(std::move(origin)), m_lifetime(lifetime) {}
    [[nodiscard]] bool await_ready() { return m_network.take(m_origin); }
    void await_suspend(std::coroutine_handle<> waiting) {
        m_waiter = std::make_shared<SharedNetwork::Waiter>();
        m_waiter->resume = waiting;
        m_network.wait(m_origin, m_waiter);
        m_waiter->onServiceEnd = QObject::connect(m_lifetime, &QObject::destroyed,
                                                  [network = &m_network, origin = m_origin,
                                                   waiter = m_waiter] { network->withdraw(origin, waiter); });
    }
    [[nodiscard]] bool await_resume() const { return !m_waiter || !m_waiter->withdrawn; }

private:
    SharedNetwork& m_network;
    QString m_origin;
    QObject* m_lifetime;
    std::shared_ptr<SharedNetwork::Waiter> m_waiter;
};

// A request's turn, given back when the request has ended, however it ended.
class Turn {
public:
    Turn(std::shared_ptr<SharedNetwork> network, QString origin)
        : m_network(std::move(network)), m_origin(std::move(origin)) {}
    ~Turn() { giveBack(); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    void giveBack() {
        if (std::shared_ptr<SharedNetwork> network = std::exchange(m_network, nullptr))
            network->giveBack(m_origin);
    }

private:
    std::shared_ptr<SharedNetwork> m_network;
    QString m_origin;
};

// Requests to the same scheme, host and port share the manager's connections.
QString originOf(const QUrl& url) {
    const QString scheme = url.scheme();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QStringLiteral("://") + url.host(QUrl::FullyEncoded) + QLatin1Char(':') +
           QString::number(port);
}

using Decoded = std::variant<ChatResult, ServiceError>;

Decoded decode(const QByteArray& body) {
    try {
        return ChatResult::decode(body);
    } catch (const ServiceError& error) {
        return error;
    }
}

} // namespace

const Defaults::Key<QUrl>& baseURLKey() {
    static const Defaults::Key<QUrl> key(QStringLiteral("chatCompletionsBaseURL"),
                                         QUrl(QStringLiteral("https://api.openai.com/v1")),
                                         Defaults::Domain::configuration);
    return key;
}

QUrl configuredBaseURL() {
    return Network::configuredAddress(baseURLKey());
}

ChatService::ChatService(Configuration configuration)
    : m_configuration(std::move(configuration)), m_network(SharedNetwork::ofThisThread()),
      m_lifetime(std::make_unique<QObject>()) {}

ChatService::~ChatService() {
    // Ends the running and the waiting requests; each resumes later, from the event loop.
    m_lifetime.reset();
}

QCoro::Task<ChatResult> ChatService::chats(ChatQuery query) {
    // The request keeps what it needs: the service may go away while it runs.
    const Configuration configuration = m_configuration;
    const std::shared_ptr<SharedNetwork> network = m_network;
    const QPointer<QObject> lifetime = m_lifetime.get();

    if (!Network::isServiceAddress(configuration.baseURL))
        throw ServiceError::invalidBaseURL(
            Network::whyNotAServiceAddress(baseURLKey().name(), configuration.baseURL));

    QNetworkRequest request(endpoint(configuration.baseURL));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + configuration.token.toUtf8());
    // A redirect would carry the bearer token to wherever it points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const QByteArray body = QJsonDocument(query.toJson()).toJson(QJsonDocument::Compact);

    const QString origin = originOf(request.url());
    TurnToSend turnToSend(*network, origin, lifetime.data());
    const bool itsTurn = co_await turnToSend;
    if (!itsTurn)
        throw ServiceError::cancelled();
    Turn turn(network, origin);
    // The service may have ended after the turn came and before the request resumed.
    if (!lifetime)
        throw ServiceError::cancelled();

    std::unique_ptr<QNetworkReply, DeleteLater> reply(network->manager()->post(request, body));
    QNetworkReply* raw = reply.get();
    // The time-out bounds the whole request from here: an answer that trickles in is
    // ended all the same.
    auto* bounds = new Network::BoundedReply(raw, configuration.maxResponseBytes, configuration.timeout);
    // Shared with the handler below, which belongs to the reply and may outlive this frame.
    const auto cancelled = std::make_shared<bool>(false);
    QObject::connect(lifetime.data(), &QObject::destroyed, raw, [raw, bounds, cancelled] {
        // An answer already in whole, or already cut, is not ended by the service's end.
        if (raw->isFinished() || bounds->cut() != Network::BoundedReply::Cut::no)
            return;
        *cancelled = true;
        raw->abort();
    });

    co_await raw;
    // Its connection is free again, for the next request waiting for it.
    turn.giveBack();
    NextTurnOfTheEventLoop nextTurn(raw);
    co_await nextTurn;

    const QByteArray answer = bounds->takeBody();
    if (*cancelled)
        throw ServiceError::cancelled();
    switch (bounds->cut()) {
    case Network::BoundedReply::Cut::tooLarge:
        throw ServiceError::invalidResponse(
            QStringLiteral("the answer is larger than %1 bytes").arg(configuration.maxResponseBytes));
    case Network::BoundedReply::Cut::timedOut:
        throw ServiceError::timedOut();
    case Network::BoundedReply::Cut::no:
        break;
    }

    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = raw->error();
    if (error == QNetworkReply::TimeoutError)
        throw ServiceError::timedOut();
    if (error == QNetworkReply::OperationCanceledError)
        throw ServiceError::cancelled();
    if (status.isValid()) {
        const int code = status.toInt();
        if (code < 200 || code > 299)
            throw ServiceError::httpStatus(code, errorMessage(answer, configuration.token));
    }
    if (error != QNetworkReply::NoError)
        throw ServiceError::connectionFailed(raw->errorString());
    if (!status.isValid())
        throw ServiceError::invalidResponse(QStringLiteral("no HTTP status"));

    // Large answers are parsed away from the caller's thread.
    // Temporaries are kept out of co_await expressions: GCC 12 mishandles their lifetime there.
    QFuture<Decoded> decoding = QtConcurrent::run(&decode, answer);
    Decoded decoded = co_await decoding;
    if (auto* failure = std::get_if<ServiceError>(&decoded))
        throw *failure;
    co_return std::get<ChatResult>(std::move(decoded));
}

} // namespace OpenAI
