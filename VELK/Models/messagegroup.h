#pragma once

#include "contact.h"
#include "message.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

// The waiting messages of one sender, with the contact matched to the sender.
// A group's identity is its id, made new for every group of every fetch: two groups
// are equal exactly when their ids are, whatever they hold.
struct MessageGroup {
    enum class CodingKeys { id, sender, messages, contact };
    static QString stringValue(CodingKeys key);
    // The coding key of a text; none for any text but the four names.
    static std::optional<CodingKeys> codingKey(const QString& text);

    QUuid id;
    QString sender;          // the handle exactly as the Messages reader gives it
    QList<Message> messages; // oldest first
    std::optional<Contact> contact;

    friend bool operator==(const MessageGroup& a, const MessageGroup& b) { return a.id == b.id; }

    // Writes all four keys; an absent contact is written as null.
    [[nodiscard]] QJsonObject encode() const;
    // Requires all four keys ("contact" may be null). Throws DecodingError.
    static MessageGroup decode(const QJsonObject& object);
};

Q_DECLARE_METATYPE(MessageGroup)
