#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

// One drafted reply: a short label for its button, the text that is sent, and
// a further text that defaults to the reply. The identifier is made anew with
// every value and is never coded.
struct AIReplyOption {
    QUuid id = QUuid::createUuid();
    QString action;
    QString reply;
    QString content;

    AIReplyOption() = default;
    AIReplyOption(QString action, QString reply, std::optional<QString> content = std::nullopt);

    // "action", "reply", "content"; never "id".
    [[nodiscard]] QJsonObject encode() const;
    // The same keys as compact JSON text, in that order.
    [[nodiscard]] QByteArray encodedJSON() const;
    // "action" and "reply" are required texts; "content" is optional (absent or
    // null gives the reply). Other keys are ignored. Throws DecodingError.
    static AIReplyOption decode(const QJsonObject& object);

    friend bool operator==(const AIReplyOption&, const AIReplyOption&) = default;
};

// The answer the prompts ask the model for: {"actions": [option, ...]}.
struct ReplyOptions {
    QList<AIReplyOption> actions;

    // Throws DecodingError when "actions" is missing or an option is malformed.
    static ReplyOptions decode(const QJsonObject& object);
};

Q_DECLARE_METATYPE(AIReplyOption)
