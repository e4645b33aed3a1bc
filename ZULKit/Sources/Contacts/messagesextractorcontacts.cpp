#include "messagesextractorcontacts.h"

#include "console.h"
#include "contactstore.h"
#include "messagesextractor.h"
#include "nametrimming.h"

namespace MessagesExtractorContacts {

QCoro::Task<QString> contactName(QString handle) {
    const Contacts::ContactStore store;
    const bool granted = co_await requestContactAccess();
    if (!granted) {
        printLine(QStringLiteral("Access to contacts denied."));
        co_return handle;
    }
    const Contacts::Predicate predicate =
        handle.startsWith(QLatin1Char('+')) || !::containsNonDigit(handle)
            ? Contacts::Predicate::matchingPhoneNumber(Contacts::PhoneNumber(handle))
            : Contacts::Predicate::matchingEmailAddress(handle);
    using Contacts::ContactKey;
    QList<Contacts::Contact> contacts;
    try {
        contacts = store.unifiedContacts(predicate, {ContactKey::givenName, ContactKey::familyName,
                                                     ContactKey::phoneNumbers, ContactKey::emailAddresses});
    } catch (const Contacts::Error& error) {
        printLine(QStringLiteral("Error fetching contact: ") + error.localizedDescription());
        co_return handle;
    }
    if (contacts.isEmpty()) {
        printLine(QStringLiteral("No contact found for identifier: ") + handle);
        co_return handle;
    }
    const Contacts::Contact& contact = contacts.first();
    const QString name = trimmingBlanks(trimmingBlanks(contact.givenName) + QLatin1Char(' ') +
                                        trimmingBlanks(contact.familyName));
    co_return name.isEmpty() ? handle : name;
}

QCoro::Task<bool> requestContactAccess() {
    const Contacts::ContactStore store;
    try {
        co_return co_await store.requestAccess();
    } catch (const Contacts::Error& error) {
        printLine(QStringLiteral("Error requesting contact access: ") + error.description());
    }
    co_return false;
}

} // namespace MessagesExtractorContacts
