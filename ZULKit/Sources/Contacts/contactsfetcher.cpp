#include "contactsfetcher.h"

#include "contactpicture.h"
#include "nametrimming.h"

#include <QCoroFuture>
#include <QImage>
#include <QtConcurrent>

#include <optional>

namespace {

struct Enumeration {
    QList<Contact> contacts;
    std::optional<Contacts::Error> error;
};

Enumeration enumerate(const Contacts::ContactStore& store) {
    using Contacts::ContactKey;
    const Contacts::FetchRequest request{
        {ContactKey::givenName, ContactKey::familyName, ContactKey::phoneNumbers, ContactKey::imageData}};
    Enumeration result;
    try {
        store.enumerateContacts(request, [&](const Contacts::Contact& contact, bool&) {
            if (contact.phoneNumbers.isEmpty())
                return;
            std::optional<QImage> image;
            if (contact.imageData)
                image = ContactPicture::decode(*contact.imageData);
            result.contacts.append(
                Contact(trimmingBlanks(contact.givenName + QLatin1Char(' ') + contact.familyName),
                        contact.phoneNumbers.first().stringValue, std::move(image)));
        });
    } catch (const Contacts::Error& error) {
        // What was gathered before the failure is not an answer.
        result.contacts.clear();
        result.error = error;
    }
    return result;
}

} // namespace

ContactsFetcher::ContactsFetcher() = default;

QCoro::Task<QList<Contact>> ContactsFetcher::fetchContacts() {
    const Contacts::ContactStore store = m_contactStore;
    // Made before the co_await: g++ 12 destroys temporaries of an awaited
    // expression twice.
    QFuture<Enumeration> enumeration = QtConcurrent::run([store] { return enumerate(store); });
    Enumeration result = co_await enumeration;
    if (result.error)
        throw *result.error;
    co_return std::move(result.contacts);
}

QCoro::Task<bool> ContactsFetcher::requestAccess() {
    co_return co_await m_contactStore.requestAccess();
}
