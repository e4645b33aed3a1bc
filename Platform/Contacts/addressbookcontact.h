#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The address book's own records: what one vCard holds of a person, and the
// authorization states of the address book.
namespace Contacts {

// A phone number as the card wrote it.
struct PhoneNumber {
    PhoneNumber() = default;
    explicit PhoneNumber(QString stringValue) : stringValue(std::move(stringValue)) {}

    QString stringValue;
};

// The fields a fetch can ask for; a field that was not asked for stays empty.
enum class ContactKey { givenName, familyName, phoneNumbers, emailAddresses, imageData };

// One person of the address book (one card).
struct Contact {
    QString givenName;
    QString familyName;
    QList<PhoneNumber> phoneNumbers;     // in the card's order
    QStringList emailAddresses;          // in the card's order
    std::optional<QByteArray> imageData; // the card's photo, decoded; absent when it has none

    // A copy holding only the given fields.
    [[nodiscard]] Contact restrictedTo(const QList<ContactKey>& keys) const;
};

// The address book's authorization states, with the values applications store.
// This store reports notDetermined, denied and authorized; restricted and limited
// exist so that stored or compared values keep their meaning.
enum class AuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, authorized = 3, limited = 4 };

// The case name, e.g. "authorized".
[[nodiscard]] QString statusText(AuthorizationStatus status);

} // namespace Contacts
