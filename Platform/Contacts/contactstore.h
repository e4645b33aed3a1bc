#pragma once

#include "addressbookcontact.h"
#include "contactserror.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <stop_token>

namespace Contacts {

// Which contacts a look-up wants.
class Predicate {
public:
    enum class Kind { emailAddress, phoneNumber };

    // Contacts with this e-mail address, compared without regard to letter case.
    static Predicate matchingEmailAddress(const QString& address);
    // Contacts with this phone number, compared as numbers (see PhoneNumberMatching).
    static Predicate matchingPhoneNumber(const PhoneNumber& number);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString& text() const { return m_text; }

private:
    Predicate(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}

    Kind m_kind;
    QString m_text;
};

// What an enumeration fetches of every contact.
struct FetchRequest {
    QList<ContactKey> keysToFetch;
};

// The address book: the vCard files in the user's address-book folder (see
// contactssettings.h). A store is cheap to make; parsed files are shared by every
// store of the process and read again only when they change. Any thread may use it.
class ContactStore {
public:
    // The configured folder and phone region, read now.
    ContactStore();
    ContactStore(QString folder, QString region);

    // Authorized when the folder exists and can be read, denied when it exists and
    // cannot be read, notDetermined when it does not exist.
    [[nodiscard]] static AuthorizationStatus authorizationStatus();
    [[nodiscard]] static AuthorizationStatus authorizationStatus(const QString& folder);

    // Answers whether access is granted, checking the folder off the calling thread.
    // Nobody can be asked on this platform: access follows the folder's permissions.
    // Throws Error (dataAccessError) when the folder cannot be read for another
    // reason than permission (it is a file, an I/O error).
    [[nodiscard]] QCoro::Task<bool> requestAccess() const;

    // The contacts matching the predicate, in store order, holding the given keys.
    // Throws Error: authorizationDenied unless authorized, dataAccessError when the
    // folder cannot be listed.
    [[nodiscard]] QList<Contact> unifiedContacts(const Predicate& predicate,
                                                 const QList<ContactKey>& keys) const;
    // The answers for several predicates, in their order, from one look at the address
    // book: what one call per predicate gives, without the cost of each call's look.
    // Throws as above, and Stopped once `stop` is asked for before the answers are
    // all there: a large book takes seconds to read, which a caller that quits
    // should not have to wait for.
    [[nodiscard]] QList<QList<Contact>> unifiedContacts(const QList<Predicate>& predicates,
                                                        const QList<ContactKey>& keys,
                                                        const std::stop_token& stop = {}) const;

    // Calls `block` once per contact in store order, before it returns; the block may
    // set `stop`. Throws as unifiedContacts does, before calling the block.
    void enumerateContacts(const FetchRequest& request,
                           const std::function<void(const Contact& contact, bool& stop)>& block) const;

    [[nodiscard]] const QString& folder() const { return m_folder; }
    [[nodiscard]] const QString& region() const { return m_region; }

private:
    QString m_folder;
    QString m_region;
};

} // namespace Contacts
