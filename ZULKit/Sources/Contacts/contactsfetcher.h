#pragma once

#include "contact.h"
#include "contactstore.h"

#include <QCoroTask>
#include <QList>

#include <memory>

// The kit's reader of the address book: every contact that has a phone number, as
// a Contact record, and the request for access. It is its own registry key,
// "contactsFetcher"; every read of the live value makes a new fetcher with a new store.
class ContactsFetcher {
public:
    ContactsFetcher();
    virtual ~ContactsFetcher() = default;

    // The contacts with at least one phone number, in store order: the first number,
    // "given family" trimmed of blanks, the photo when it can be decoded, and a new
    // identifier each time. Runs on the thread pool. Throws Contacts::Error when the
    // address book cannot be enumerated (for example without access).
    [[nodiscard]] virtual QCoro::Task<QList<Contact>> fetchContacts();
    // Whether access is granted. Throws Contacts::Error when the request fails.
    [[nodiscard]] virtual QCoro::Task<bool> requestAccess();

    [[nodiscard]] const Contacts::ContactStore& contactStore() const { return m_contactStore; }

    // The registry key.
    using Value = std::shared_ptr<ContactsFetcher>;
    static constexpr const char* name = "contactsFetcher";
    static Value liveValue() { return std::make_shared<ContactsFetcher>(); }

private:
    Contacts::ContactStore m_contactStore;
};
