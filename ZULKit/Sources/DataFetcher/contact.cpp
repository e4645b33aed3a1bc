/*
 * Converts a Contact to and from a JSON object keyed by the CodingKeys names; the picture is
 * neither written nor read.
 */
#include "contact.h"

#include "coding.h"

QString Contact::stringValue(CodingKeys key) {
    switch (key) {
    case CodingKeys::id:
        return QStringLiteral("id");
    case CodingKeys::name:
        return QStringLiteral("name");
    case CodingKeys::phoneNumber:
        return QStringLiteral("phoneNumber");
    }
    // Reached only for a value outside the enum, which gives an empty key.
    return {};
}

QJsonObject Contact::encode() const {
    QJsonObject object;
    // The identifier is written as text by coding::uuidText.
    object.insert(stringValue(CodingKeys::id), coding::uuidText(id));
    object.insert(stringValue(CodingKeys::name), name);
    object.insert(stringValue(CodingKeys::phoneNumber), phoneNumber);
    return object;
}

Contact Contact::decode(const QJsonObject& object) {
    using namespace coding;
    // This uses the constructor that takes an id, so a decoded contact keeps its stored identifier
    // instead of getting a fresh one.
    return Contact(requireUuid(object, stringValue(CodingKeys::id)),
                   requireString(object, stringValue(CodingKeys::name)),
                   requireString(object, stringValue(CodingKeys::phoneNumber)));
}
