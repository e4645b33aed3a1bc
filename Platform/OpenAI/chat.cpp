/*
 * Turns chat requests into the service's JSON, decodes its answers, and builds the errors that
 * calls throw. Decoding checks the document's shape step by step and throws
 * ServiceError::invalidResponse naming the first thing wrong, with each choice identified by its
 * position. Each ServiceError factory fixes a kind and writes a call-like description, which
 * becomes what().
 */
#include "chat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace OpenAI {

QString roleName(Role role) {
    switch (role) {
    case Role::system:
        return QStringLiteral("system");
    case Role::user:
        return QStringLiteral("user");
    case Role::assistant:
        return QStringLiteral("assistant");
    case Role::tool:
        return QStringLiteral("tool");
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer;
    // the empty name it gives matches no role in roleFromName.
    return {};
}

std::optional<Role> roleFromName(const QString& name) {
    // A linear search over the four roles; matching is exact and case-sensitive, so "User" gives
    // nullopt.
    for (Role role : {Role::system, Role::user, Role::assistant, Role::tool})
        if (roleName(role) == name)
            return role;
    return std::nullopt;
}

QJsonObject ChatQuery::toJson() const {
    QJsonArray list;
    for (const ChatMessage& message : messages) {
        QJsonObject object{{QStringLiteral("role"), roleName(message.role)}};
        // A message without content gets no "content" key at all, rather than a null.
        if (message.content)
            object.insert(QStringLiteral("content"), *message.content);
        list.append(object);
    }
    QJsonObject json{{QStringLiteral("model"), model}, {QStringLiteral("messages"), list}};
    if (responseFormat)
        json.insert(QStringLiteral("response_format"),
                    QJsonObject{{QStringLiteral("type"), responseFormat->type}});
    return json;
}

namespace {

std::optional<QString> optionalText(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    // A missing key and an explicit null both read as no text; only a present value that is not a
    // string is an error.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw ServiceError::invalidResponse(QStringLiteral("\"%1\" is not a text").arg(key));
    return value.toString();
}

ChatChoice decodeChoice(const QJsonValue& value, qsizetype position) {
    if (!value.isObject())
        throw ServiceError::invalidResponse(QStringLiteral("choice %1 is not an object").arg(position));
    const QJsonObject choice = value.toObject();
    const QJsonValue messageValue = choice.value(QStringLiteral("message"));
    if (!messageValue.isObject())
        throw ServiceError::invalidResponse(QStringLiteral("choice %1 has no message").arg(position));
    const QJsonObject message = messageValue.toObject();
    // A missing or non-string role converts to an empty string, which matches no role and so is
    // rejected.
    const auto role = roleFromName(message.value(QStringLiteral("role")).toString());
    if (!role)
        throw ServiceError::invalidResponse(QStringLiteral("choice %1 has no known role").arg(position));

    ChatChoice result;
    // A missing or non-integral index falls back to the choice's position in the list, e.g. the
    // third choice gets 2.
    result.index = choice.value(QStringLiteral("index")).toInteger(position);
    result.message = {*role, optionalText(message, QStringLiteral("content"))};
    result.finishReason = optionalText(choice, QStringLiteral("finish_reason"));
    return result;
}

} // namespace

ChatResult ChatResult::decode(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // The offset counts bytes into the raw answer.
    if (error.error != QJsonParseError::NoError)
        throw ServiceError::invalidResponse(
            QStringLiteral("not valid JSON (%1 at offset %2)").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        throw ServiceError::invalidResponse(QStringLiteral("not a JSON object"));
    const QJsonObject object = document.object();
    const QJsonValue choices = object.value(QStringLiteral("choices"));
    if (!choices.isArray())
        throw ServiceError::invalidResponse(QStringLiteral("no \"choices\" list"));

    ChatResult result;
    // id and model are not checked: missing or non-string values become empty strings.
    result.id = object.value(QStringLiteral("id")).toString();
    result.model = object.value(QStringLiteral("model")).toString();
    const QJsonArray list = choices.toArray();
    // The first bad choice aborts the whole decode; no partial list is returned.
    for (qsizetype i = 0; i < list.size(); ++i)
        result.choices.append(decodeChoice(list.at(i), i));
    return result;
}

ServiceError::ServiceError(Kind kind, int statusCode, const QString& description)
    : std::runtime_error(description.toStdString()), m_kind(kind), m_statusCode(statusCode) {}

ServiceError ServiceError::httpStatus(int statusCode, const QString& message) {
    // An empty message drops the quoted part, giving e.g. httpStatus(503) instead of
    // httpStatus(503, "").
    const QString description = message.isEmpty()
                                    ? QStringLiteral("httpStatus(%1)").arg(statusCode)
                                    : QStringLiteral("httpStatus(%1, \"%2\")").arg(statusCode).arg(message);
    return {Kind::httpStatus, statusCode, description};
}

ServiceError ServiceError::timedOut() {
    // Kinds without an HTTP status carry 0 as their status code.
    return {Kind::timedOut, 0, QStringLiteral("timedOut")};
}

ServiceError ServiceError::connectionFailed(const QString& reason) {
    return {Kind::connectionFailed, 0, QStringLiteral("connectionFailed(\"%1\")").arg(reason)};
}

ServiceError ServiceError::invalidResponse(const QString& reason) {
    return {Kind::invalidResponse, 0, QStringLiteral("invalidResponse(\"%1\")").arg(reason)};
}

ServiceError ServiceError::invalidBaseURL(const QString& reason) {
    return {Kind::invalidBaseURL, 0, QStringLiteral("invalidBaseURL(\"%1\")").arg(reason)};
}

ServiceError ServiceError::cancelled() {
    return {Kind::cancelled, 0, QStringLiteral("cancelled")};
}

} // namespace OpenAI
