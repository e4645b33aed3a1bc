#include "chatservice.h"

#include "boundedreply.h"
#include "serviceaddress.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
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

// The one network manager of a thread's chat requests (the application makes them
// all on the main thread). Each manager runs a thread of its own, so one per
// request piles threads up while requests wait. The running requests hold it;
// after the last one has ended it goes, and the next request makes it anew.
std::shared_ptr<QNetworkAccessManager> sharedNetwork() {
    thread_local std::weak_ptr<QNetworkAccessManager> current;
    if (std::shared_ptr<QNetworkAccessManager> network = current.lock())
        return network;
    std::shared_ptr<QNetworkAccessManager> network(new QNetworkAccessManager, DeleteLater());
    current = network;
    return network;
}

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
    : m_configuration(std::move(configuration)), m_network(sharedNetwork()),
      m_lifetime(std::make_unique<QObject>()) {}

ChatService::~ChatService() {
    // Ends the running requests; each resumes later, from the event loop.
    m_lifetime.reset();
}

QCoro::Task<ChatResult> ChatService::chats(ChatQuery query) {
    // The request keeps what it needs: the service may go away while it runs.
    const Configuration configuration = m_configuration;
    const std::shared_ptr<QNetworkAccessManager> network = m_network;

    if (!Network::isServiceAddress(configuration.baseURL))
        throw ServiceError::invalidBaseURL(
            Network::whyNotAServiceAddress(baseURLKey().name(), configuration.baseURL));

    QNetworkRequest request(endpoint(configuration.baseURL));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + configuration.token.toUtf8());
    // A redirect would carry the bearer token to wherever it points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    const QByteArray body = QJsonDocument(query.toJson()).toJson(QJsonDocument::Compact);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(network->post(request, body));
    QNetworkReply* raw = reply.get();
    // The time-out bounds the whole request: an answer that trickles in is ended all the same.
    auto* bounds = new Network::BoundedReply(raw, configuration.maxResponseBytes, configuration.timeout);
    // Shared with the handler below, which belongs to the reply and may outlive this frame.
    const auto cancelled = std::make_shared<bool>(false);
    QObject::connect(m_lifetime.get(), &QObject::destroyed, raw, [raw, bounds, cancelled] {
        // An answer already in whole, or already cut, is not ended by the service's end.
        if (raw->isFinished() || bounds->cut() != Network::BoundedReply::Cut::no)
            return;
        *cancelled = true;
        raw->abort();
    });

    co_await raw;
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
