#include "messagesextractorcontacts.h"

#include "console.h"
#include "contactstore.h"
#include "nametrimming.h"

#include <QTextBoundaryFinder>

namespace MessagesExtractorContacts {

QCoro::Task<QString> contactName(QString handle) {
    const Contacts::ContactStore store;
    const bool granted = co_await requestContactAccess();
    if (!granted) {
        printLine(QStringLiteral("Access to contacts denied."));
        co_return handle;
    }
    const Contacts::Predicate predicate =
        handle.startsWith(QLatin1Char('+')) || !containsNonDigit(handle)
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

bool containsNonDigit(QStringView text) {
    // Character by character as people see them: a digit with a combining mark is
    // one character, judged by its base.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text.toString());
    qsizetype start = 0;
    for (qsizetype end = characters.toNextBoundary(); end > 0; end = characters.toNextBoundary()) {
        char32_t first = text[start].unicode();
        if (text[start].isHighSurrogate() && start + 1 < text.size() && text[start + 1].isLowSurrogate())
            first = QChar::surrogateToUcs4(text[start], text[start + 1]);
        if (!QChar::isNumber(first))
            return true;
        start = end;
    }
    return false;
}

} // namespace MessagesExtractorContacts
