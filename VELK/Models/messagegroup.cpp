/*
 * Maps MessageGroup to and from JSON under four fixed key names; decode rejects an object that
 * lacks any key or holds a message element that is not an object. An absent contact is written as
 * null and read back as absent.
 */
#include "messagegroup.h"

#include "coding.h"

#include <QJsonArray>

QString MessageGroup::stringValue(CodingKeys key) {
    switch (key) {
    case CodingKeys::id:
        return QStringLiteral("id");
    case CodingKeys::sender:
        return QStringLiteral("sender");
    case CodingKeys::messages:
        return QStringLiteral("messages");
    case CodingKeys::contact:
        return QStringLiteral("contact");
    }
    return {};
}

std::optional<MessageGroup::CodingKeys> MessageGroup::codingKey(const QString& text) {
    // Tries the four keys in turn against their names; the match is exact, so a name in another
    // case gives no key.
    for (CodingKeys key : {CodingKeys::id, CodingKeys::sender, CodingKeys::messages, CodingKeys::contact}) {
        if (stringValue(key) == text)
            return key;
    }
    return std::nullopt;
}

QJsonObject MessageGroup::encode() const {
    QJsonArray messageArray;
    for (const Message& message : messages)
        messageArray.append(message.encode());
    QJsonObject object;
    // The UUID is stored as text through coding::uuidText, and decode reads it back with
    // requireUuid.
    object.insert(stringValue(CodingKeys::id), coding::uuidText(id));
    object.insert(stringValue(CodingKeys::sender), sender);
    object.insert(stringValue(CodingKeys::messages), messageArray);
    object.insert(stringValue(CodingKeys::contact),
                  contact ? QJsonValue(contact->encode()) : QJsonValue(QJsonValue::Null));
    return object;
}

MessageGroup MessageGroup::decode(const QJsonObject& object) {
    using namespace coding;
    MessageGroup group;
    group.id = requireUuid(object, stringValue(CodingKeys::id));
    group.sender = requireString(object, stringValue(CodingKeys::sender));

    const QString messagesKey = stringValue(CodingKeys::messages);
    for (const QJsonValue& element : requireArray(object, messagesKey)) {
        // One bad element rejects the whole group, and the error names the messages key.
        if (!element.isObject())
            throw DecodingError::typeMismatch(messagesKey, QStringLiteral("Dictionary"));
        group.messages.append(Message::decode(element.toObject()));
    }

    // Present but possibly null: a missing key is an error, unlike a missing contact.
    const QString contactKey = stringValue(CodingKeys::contact);
    if (!object.contains(contactKey))
        throw DecodingError::keyNotFound(contactKey);
    // Null leaves the contact empty; any other value must decode as an object.
    if (!object.value(contactKey).isNull())
        group.contact = Contact::decode(requireObject(object, contactKey));
    return group;
}
