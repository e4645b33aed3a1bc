/*
 * Builds trimmed copies of contacts for fetches, and gives the names of the authorization states
 * as text.
 */
#include "addressbookcontact.h"

namespace Contacts {

// Starts from an empty contact and copies each listed field. An empty key list therefore gives a
// contact with every field empty and no image, and a key listed twice is simply copied twice.
Contact Contact::restrictedTo(const QList<ContactKey>& keys) const {
    Contact result;
    for (ContactKey key : keys) {
        switch (key) {
        case ContactKey::givenName:
            result.givenName = givenName;
            break;
        case ContactKey::familyName:
            result.familyName = familyName;
            break;
        case ContactKey::phoneNumbers:
            result.phoneNumbers = phoneNumbers;
            break;
        case ContactKey::emailAddresses:
            result.emailAddresses = emailAddresses;
            break;
        case ContactKey::imageData:
            result.imageData = imageData;
            break;
        }
    }
    return result;
}

QString statusText(AuthorizationStatus status) {
    switch (status) {
    case AuthorizationStatus::notDetermined:
        return QStringLiteral("notDetermined");
    case AuthorizationStatus::restricted:
        return QStringLiteral("restricted");
    case AuthorizationStatus::denied:
        return QStringLiteral("denied");
    case AuthorizationStatus::authorized:
        return QStringLiteral("authorized");
    case AuthorizationStatus::limited:
        return QStringLiteral("limited");
    }
    // Reached only for a value outside the enum, such as one cast from a stored integer.
    return QStringLiteral("unknown");
}

} // namespace Contacts
