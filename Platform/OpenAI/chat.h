#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// The values of the chat-completions interface: messages with a role and text,
// the request made of them, and the result with its choices.
namespace OpenAI {

enum class Role { system, user, assistant, tool };

[[nodiscard]] QString roleName(Role role);
[[nodiscard]] std::optional<Role> roleFromName(const QString& name);

struct ChatMessage {
    Role role = Role::user;
    std::optional<QString> content;

    static ChatMessage system(const QString& text) { return {Role::system, text}; }
    static ChatMessage user(const QString& text) { return {Role::user, text}; }

    friend bool operator==(const ChatMessage&, const ChatMessage&) = default;
};

struct ResponseFormat {
    QString type;

    // The model answers with one JSON object.
    static ResponseFormat jsonObject() { return {QStringLiteral("json_object")}; }
};

// One request. Only what is set here is written; every other option of the
// interface is left to the service's defaults, and the answer is not streamed.
struct ChatQuery {
    QList<ChatMessage> messages;
    QString model;
    std::optional<ResponseFormat> responseFormat;

    [[nodiscard]] QJsonObject toJson() const;
};

struct ChatChoice {
    qint64 index = 0;
    ChatMessage message;
    std::optional<QString> finishReason;
};

struct ChatResult {
    QString id;
    QString model;
    QList<ChatChoice> choices;

    // Throws ServiceError (invalidResponse) for anything that is not a chat result.
    static ChatResult decode(const QByteArray& json);
};

// Why a call to the service failed. The description is safe to show: it never
// holds the API token.
class ServiceError : public std::runtime_error {
public:
    enum class Kind {
        httpStatus,       // the service answered with an error status
        timedOut,         // no whole answer within the request time-out
        connectionFailed, // refused, closed, unreachable, TLS
        invalidResponse,  // the answer is not a readable chat result
        invalidBaseURL,   // the configured address is not an http(s) address; nothing was sent
        cancelled,        // the client was destroyed before the answer came
    };

    static ServiceError httpStatus(int statusCode, const QString& message);
    static ServiceError timedOut();
    static ServiceError connectionFailed(const QString& reason);
    static ServiceError invalidResponse(const QString& reason);
    static ServiceError invalidBaseURL(const QString& reason);
    static ServiceError cancelled();

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] int statusCode() const { return m_statusCode; }
    [[nodiscard]] QString description() const { return QString::fromUtf8(what()); }

private:
    ServiceError(Kind kind, int statusCode, const QString& description);

    Kind m_kind;
    int m_statusCode = 0;
};

} // namespace OpenAI
