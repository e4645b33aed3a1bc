/*
 * Turns a drafted reply option into JSON, both as an object and as text, and reads one back. It
 * also reads the model's answer, which holds a list of options. Reading goes through the coding
 * helpers, which throw on a missing or mistyped key. Writing puts out the three texts and leaves
 * out the identifier, so every decoded option gets a new one.
 */
#include "aireplyoption.h"

#include "coding.h"

#include <QJsonArray>
#include <QJsonDocument>

AIReplyOption::AIReplyOption(QString action, QString reply, std::optional<QString> content)
    : action(std::move(action)), reply(std::move(reply)) {
    // This is set in the body, after the members are built, so the fallback is the reply already
    // moved into the member and not the moved-from argument.
    this->content = content.value_or(this->reply);
}

QJsonObject AIReplyOption::encode() const {
    return {{QStringLiteral("action"), action},
            {QStringLiteral("reply"), reply},
            {QStringLiteral("content"), content}};
}

QByteArray AIReplyOption::encodedJSON() const {
    // QJsonObject sorts its keys; the coded order is written out by hand.
    auto text = [](const QString& value) {
        // Wrapping the value in a one-element array lets QJsonDocument escape it. For a"b the
        // array text is ["a\"b"], and cutting the first and last byte leaves "a\"b".
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    };
    return "{\"action\":" + text(action) + ",\"reply\":" + text(reply) + ",\"content\":" + text(content) +
           "}";
}

AIReplyOption AIReplyOption::decode(const QJsonObject& object) {
    QString action = coding::requireString(object, QStringLiteral("action"));
    QString reply = coding::requireString(object, QStringLiteral("reply"));
    std::optional<QString> content = coding::optionalString(object, QStringLiteral("content"));
    return {std::move(action), std::move(reply), std::move(content)};
}

ReplyOptions ReplyOptions::decode(const QJsonObject& object) {
    const QJsonArray list = coding::requireArray(object, QStringLiteral("actions"));
    ReplyOptions result;
    result.actions.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        // A non-object element ends the whole decode and names its index, e.g. actions[2]. No
        // partial list is returned.
        if (!list.at(i).isObject())
            throw DecodingError::typeMismatch(QStringLiteral("actions[%1]").arg(i),
                                              QStringLiteral("Dictionary"));
        result.actions.append(AIReplyOption::decode(list.at(i).toObject()));
    }
    return result;
}
