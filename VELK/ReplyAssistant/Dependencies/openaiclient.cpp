/*
 * Defines the client's errors and its live request. Each error keeps its kind and a case-name
 * description. A request opens the stored key on a pool thread, builds a service with that key and
 * the timeout, and sends the query. A failed call is printed and thrown again as networkError,
 * which carries the original exception.
 */
#include "openaiclient.h"

#include "chatservice.h"
#include "console.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

OpenAIClientError::OpenAIClientError(Kind kind, const QString& description, std::exception_ptr underlying)
    : std::runtime_error(description.toStdString()), m_kind(kind), m_underlying(std::move(underlying)) {}

OpenAIClientError OpenAIClientError::networkError(std::exception_ptr underlying,
                                                  const QString& underlyingDescription) {
    return {Kind::networkError, QStringLiteral("networkError(%1)").arg(underlyingDescription),
            std::move(underlying)};
}

OpenAIClientError OpenAIClientError::invalidAPIKey() {
    return {Kind::invalidAPIKey, QStringLiteral("invalidAPIKey")};
}

OpenAIClientError OpenAIClientError::messageCreationFailed() {
    return {Kind::messageCreationFailed, QStringLiteral("messageCreationFailed")};
}

OpenAIClientError OpenAIClientError::unexpectedResponse() {
    return {Kind::unexpectedResponse, QStringLiteral("unexpectedResponse")};
}

QCoro::Task<OpenAI::ChatResult> OpenAIClient::sendMessage(QList<OpenAI::ChatMessage> messages,
                                                          OpenAI::ResponseFormat responseFormat) const {
    // Copied into the frame: the client may be released while the request runs.
    const std::shared_ptr<APIKeyClient> keys = apiKeyClient();
    // The model name and the timeout are copied for the same reason as the key client: the request
    // must not read members once it has suspended.
    const QString modelName = model;
    const auto timeout = requestTimeout;

    // Temporaries are kept out of co_await expressions: GCC 12 mishandles their lifetime there.
    QFuture<QString> opening =
        QtConcurrent::run([keys] { return keys->decryptAPIKey(keys->encryptedAPIKey()); });
    const QString apiKey = co_await opening;
    // The empty text is the opener's failure answer, so the request stops before any service is
    // built.
    if (apiKey.isEmpty())
        throw OpenAIClientError::invalidAPIKey();

    OpenAI::Configuration configuration;
    configuration.token = apiKey;
    configuration.timeout = timeout;
    // A service is made for each request, so each one carries the key opened for it and this
    // request's timeout.
    OpenAI::ChatService service(configuration);

    std::exception_ptr failure;
    QString failureDescription;
    OpenAI::ChatQuery query{std::move(messages), modelName, std::move(responseFormat)};
    try {
        QCoro::Task<OpenAI::ChatResult> request = service.chats(std::move(query));
        co_return co_await std::move(request);
    } catch (const std::exception& error) {
        failure = std::current_exception();
        failureDescription = QString::fromUtf8(error.what());
    }
    printLine(failureDescription);
    throw OpenAIClientError::networkError(failure, failureDescription);
}
