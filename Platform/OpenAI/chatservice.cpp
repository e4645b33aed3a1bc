#include "chatservice.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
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

bool isServiceAddress(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Why a request ended before its answer was whole.
enum class EndedEarly { no, tooLarge, timedOut, cancelled };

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
    // Read as text: an address that does not parse must not read as the default,
    // or the messages and the key would go to a host the user never named.
    const Defaults::Key<QString> text(baseURLKey().name(), QString(), baseURLKey().domain());
    const QString setting = Defaults::get(text);
    if (setting.isEmpty())
        return baseURLKey().defaultValue();
    return QUrl(setting, QUrl::StrictMode);
}

ChatService::ChatService(Configuration configuration)
    : m_configuration(std::move(configuration)), m_network(new QNetworkAccessManager, DeleteLater()),
      m_lifetime(std::make_unique<QObject>()) {
    // A redirect would carry the bearer token to wherever it points.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

ChatService::~ChatService() {
    // Ends the running requests; each resumes later, from the event loop.
    m_lifetime.reset();
}

QCoro::Task<ChatResult> ChatService::chats(ChatQuery query) {
    // The request keeps what it needs: the service may go away while it runs.
    const Configuration configuration = m_configuration;
    const std::shared_ptr<QNetworkAccessManager> network = m_network;

    if (!isServiceAddress(configuration.baseURL)) {
        const QUrl& url = configuration.baseURL;
        // The parser's explanation of an address that does not parse quotes its text.
        const QString address = url.isValid() ? url.toString() : url.errorString();
        throw ServiceError::invalidBaseURL(
            QStringLiteral("%1 is not an http(s) address: %2").arg(baseURLKey().name(), address));
    }

    QNetworkRequest request(endpoint(configuration.baseURL));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + configuration.token.toUtf8());

    const QByteArray body = QJsonDocument(query.toJson()).toJson(QJsonDocument::Compact);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(network->post(request, body));
    QNetworkReply* raw = reply.get();

    // Shared with the handlers below, which belong to the reply and may outlive this frame.
    const auto endedEarly = std::make_shared<EndedEarly>(EndedEarly::no);
    const auto end = [raw, endedEarly](EndedEarly why) {
        // An answer already in whole is not ended by the clock or the service's
        // end; only its size can still refuse it.
        if (*endedEarly != EndedEarly::no || (raw->isFinished() && why != EndedEarly::tooLarge))
            return;
        *endedEarly = why;
        raw->abort();
    };
    const qint64 limit = configuration.maxResponseBytes;
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [end, limit](qint64 received, qint64) {
        if (received > limit)
            end(EndedEarly::tooLarge);
    });
    // The time-out bounds the whole request: an answer that trickles in is ended all the same.
    auto* deadline = new QTimer(raw);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, raw, [end] { end(EndedEarly::timedOut); });
    deadline->start(configuration.timeout);
    QObject::connect(m_lifetime.get(), &QObject::destroyed, raw, [end] { end(EndedEarly::cancelled); });

    co_await raw;
    NextTurnOfTheEventLoop nextTurn(raw);
    co_await nextTurn;

    switch (*endedEarly) {
    case EndedEarly::tooLarge:
        throw ServiceError::invalidResponse(QStringLiteral("the answer is larger than %1 bytes").arg(limit));
    case EndedEarly::timedOut:
        throw ServiceError::timedOut();
    case EndedEarly::cancelled:
        throw ServiceError::cancelled();
    case EndedEarly::no:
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
            throw ServiceError::httpStatus(code, errorMessage(raw->readAll(), configuration.token));
    }
    if (error != QNetworkReply::NoError)
        throw ServiceError::connectionFailed(raw->errorString());
    if (!status.isValid())
        throw ServiceError::invalidResponse(QStringLiteral("no HTTP status"));

    // Large answers are parsed away from the caller's thread.
    // Temporaries are kept out of co_await expressions: GCC 12 mishandles their lifetime there.
    QFuture<Decoded> decoding = QtConcurrent::run(&decode, raw->readAll());
    Decoded decoded = co_await decoding;
    if (auto* failure = std::get_if<ServiceError>(&decoded))
        throw *failure;
    co_return std::get<ChatResult>(std::move(decoded));
}

} // namespace OpenAI
