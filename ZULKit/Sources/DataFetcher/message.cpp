/*
 * Converts a Message to and from a JSON object with one key per field. Integers go in as qint64,
 * dates go through Date's own JSON form, and the two optionals are written only when set. Decoding
 * reads those two keys with the optional helpers from coding and every other key with a require
 * helper, so a missing key fails the whole decode.
 */
#include "message.h"

#include "coding.h"

QJsonObject Message::encode() const {
    QJsonObject object;
    // The cast to qint64 picks QJsonValue's 64-bit integer constructor. A JSON number stores
    // integers exactly only up to 2^53.
    object.insert(QStringLiteral("id"), qint64(id));
    object.insert(QStringLiteral("attributedBody"), attributedBody);
    object.insert(QStringLiteral("handleID"), qint64(handleID));
    object.insert(QStringLiteral("date"), date.toJson());
    // An unset seenDate leaves the key out rather than writing null. optionalDate in decode then
    // sees no key and yields an empty optional.
    if (seenDate)
        object.insert(QStringLiteral("seenDate"), seenDate->toJson());
    object.insert(QStringLiteral("sender"), sender);
    object.insert(QStringLiteral("chatIdentifier"), chatIdentifier);
    if (displayName)
        object.insert(QStringLiteral("displayName"), *displayName);
    object.insert(QStringLiteral("isSent"), isSent);
    object.insert(QStringLiteral("associatedMessageType"), qint64(associatedMessageType));
    return object;
}

Message Message::decode(const QJsonObject& object) {
    using namespace coding;
    Message message;
    message.id = requireInt64(object, QStringLiteral("id"));
    message.attributedBody = requireString(object, QStringLiteral("attributedBody"));
    message.handleID = requireInt64(object, QStringLiteral("handleID"));
    message.date = requireDate(object, QStringLiteral("date"));
    // Absent key gives an empty optional; the same holds for displayName below.
    message.seenDate = optionalDate(object, QStringLiteral("seenDate"));
    message.sender = requireString(object, QStringLiteral("sender"));
    message.chatIdentifier = requireString(object, QStringLiteral("chatIdentifier"));
    message.displayName = optionalString(object, QStringLiteral("displayName"));
    message.isSent = requireBool(object, QStringLiteral("isSent"));
    message.associatedMessageType = requireInt64(object, QStringLiteral("associatedMessageType"));
    return message;
}
