#include "chatservice.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtConcurrent/QtConcurrentRun>

#include <variant>

namespace OpenAI {
namespace {

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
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

ChatService::ChatService(Configuration configuration)
    : m_configuration(std::move(configuration)), m_network(std::make_unique<QNetworkAccessManager>()) {
    // A redirect would carry the bearer token to wherever it points.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

ChatService::~ChatService() = default;

QCoro::Task<ChatResult> ChatService::chats(ChatQuery query) {
    QNetworkRequest request(endpoint(m_configuration.baseURL));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + m_configuration.token.toUtf8());
    request.setTransferTimeout(int(m_configuration.timeout.count()));

    const QByteArray body = QJsonDocument(query.toJson()).toJson(QJsonDocument::Compact);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(m_network->post(request, body));

    bool tooLarge = false;
    const qint64 limit = m_configuration.maxResponseBytes;
    QNetworkReply* raw = reply.get();
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                     [raw, limit, &tooLarge](qint64 received, qint64) {
                         if (received > limit && !tooLarge) {
                             tooLarge = true;
                             raw->abort();
                         }
                     });

    co_await raw;

    if (tooLarge)
        throw ServiceError::invalidResponse(QStringLiteral("the answer is larger than %1 bytes").arg(limit));

    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = raw->error();
    if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)
        throw ServiceError::timedOut();
    if (status.isValid()) {
        const int code = status.toInt();
        if (code < 200 || code > 299)
            throw ServiceError::httpStatus(code, errorMessage(raw->readAll(), m_configuration.token));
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
