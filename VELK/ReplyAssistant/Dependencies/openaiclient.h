#pragma once

#include "apikeyclient.h"
#include "chat.h"
#include "dependencies.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <stdexcept>

class OpenAIClientError : public std::runtime_error {
public:
    enum class Kind { networkError, invalidAPIKey, messageCreationFailed, unexpectedResponse };

    // The service call failed; carries that failure.
    static OpenAIClientError networkError(std::exception_ptr underlying,
                                          const QString& underlyingDescription);
    static OpenAIClientError invalidAPIKey();
    static OpenAIClientError messageCreationFailed();
    static OpenAIClientError unexpectedResponse();

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] std::exception_ptr underlying() const { return m_underlying; }
    // The case name with its payload, e.g. "networkError(timedOut)".
    [[nodiscard]] QString description() const { return QString::fromUtf8(what()); }

private:
    OpenAIClientError(Kind kind, const QString& description, std::exception_ptr underlying = nullptr);

    Kind m_kind;
    std::exception_ptr m_underlying;
};

// A client that sends chat messages to a model and answers the chat result.
class AIClientProtocol {
public:
    virtual ~AIClientProtocol() = default;
    virtual QCoro::Task<OpenAI::ChatResult> sendMessage(QList<OpenAI::ChatMessage> messages,
                                                        OpenAI::ResponseFormat responseFormat) const = 0;
};

// The one place that talks to the chat-completions service: it opens the stored
// key for every request and sends with a client of the request's own.
class OpenAIClient final : public AIClientProtocol {
public:
    Dependency<APIKeyClientKey> apiKeyClient;
    QString model = QStringLiteral("gpt-4o-mini");
    // How long a request may take in all, however its answer trickles in.
    std::chrono::milliseconds requestTimeout{std::chrono::seconds(60)};

    // Throws OpenAIClientError: invalidAPIKey when the opened key is empty
    // (nothing is sent), networkError when the call fails (its description is
    // written to standard output first).
    QCoro::Task<OpenAI::ChatResult> sendMessage(QList<OpenAI::ChatMessage> messages,
                                                OpenAI::ResponseFormat responseFormat) const override;
};

struct OpenAIClientKey {
    using Value = std::shared_ptr<AIClientProtocol>;
    static constexpr const char* name = "openaiClient";
    static Value liveValue() { return std::make_shared<OpenAIClient>(); }
    static Value testValue() { return std::make_shared<OpenAIClient>(); }
};
