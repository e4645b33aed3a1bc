/*
 * Answers address-book look-ups from the shared snapshot of the parsed folder, which
 * AddressBookCache supplies and which may throw. Each predicate becomes a list of ascending
 * contact positions. E-mail addresses are found through the snapshot's case-folded index, and
 * phone numbers by comparing PhoneNumberMatching keys. The matching contacts are then copied out,
 * holding only the requested keys. Authorization comes from the folder's read access through the
 * injected FileAccess.
 */
#include "contactstore.h"

#include "addressbookcache.h"
#include "contactsfileaccess.h"
#include "contactssettings.h"
#include "phonenumbermatching.h"

#include <QCoroFuture>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>

namespace Contacts {

namespace {

int folderAccess(const QString& folder) {
    return Dependencies::get<FileAccessKey>()->readAccess(folder, true);
}

// 0 means authorized, and ENOENT (a missing folder, or a file in its parent path) means
// notDetermined. Any other errno counts as denied, including ENOTDIR for a folder that is a file.
AuthorizationStatus statusFor(int error) {
    if (error == 0)
        return AuthorizationStatus::authorized;
    if (error == ENOENT)
        return AuthorizationStatus::notDetermined;
    return AuthorizationStatus::denied;
}

QList<int> matchingPhoneNumber(const detail::Snapshot& snapshot, const QString& text, const QString& region) {
    const PhoneNumberMatching::NumberKey wanted = PhoneNumberMatching::key(text, region);
    // The bucket of the reading, not of the text: "+1 911" and "911" are one
    // number, filed under "1911" and "911". A number shorter than a bucket may
    // be filed under digits before it, so it is compared with every number.
    const QByteArray bucket = PhoneNumberMatching::bucket(wanted);
    QList<int> positions;
    // Skips a second number of the contact that just matched, saving a key comparison; repeats
    // that are not adjacent are removed by the sort and unique below.
    auto consider = [&](const detail::PhoneEntry& entry) {
        if (!positions.isEmpty() && positions.last() == entry.contact)
            return;
        const QString& stored = snapshot.contacts[entry.contact].phoneNumbers[entry.number].stringValue;
        if (PhoneNumberMatching::matches(wanted, PhoneNumberMatching::key(stored, region)))
            positions.append(entry.contact);
    };
    // A short reading cannot be narrowed to one bucket, so every bucketed number is compared;
    // otherwise only the numbers that share its last digits are.
    if (bucket.size() < PhoneNumberMatching::bucketLength) {
        for (const QList<detail::PhoneEntry>& entries : snapshot.phonesByBucket)
            for (const detail::PhoneEntry& entry : entries)
                consider(entry);
    } else {
        for (const detail::PhoneEntry& entry : snapshot.phonesByBucket.value(bucket))
            consider(entry);
    }
    for (const detail::PhoneEntry& entry : snapshot.unbucketedPhones)
        consider(entry);
    // Sorting puts the positions back in store order, because the bucket hash is walked in no
    // fixed order; unique drops a contact that matched through several numbers.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

} // namespace

Predicate Predicate::matchingEmailAddress(const QString& address) {
    return Predicate(Kind::emailAddress, address);
}

Predicate Predicate::matchingPhoneNumber(const PhoneNumber& number) {
    return Predicate(Kind::phoneNumber, number.stringValue);
}

ContactStore::ContactStore() : ContactStore(Settings::configuredFolder(), Settings::configuredRegion()) {}

ContactStore::ContactStore(QString folder, QString region)
    : m_folder(std::move(folder)), m_region(std::move(region)) {}

AuthorizationStatus ContactStore::authorizationStatus() {
    return authorizationStatus(Settings::configuredFolder());
}

AuthorizationStatus ContactStore::authorizationStatus(const QString& folder) {
    return statusFor(folderAccess(folder));
}

QCoro::Task<bool> ContactStore::requestAccess() const {
    const QString folder = m_folder;
    // Made before the co_await: g++ 12 destroys temporaries of an awaited
    // expression twice.
    QFuture<int> check = QtConcurrent::run(
        [folder, access = Dependencies::get<FileAccessKey>()] { return access->readAccess(folder, true); });
    const int error = co_await check;
    const AuthorizationStatus status = statusFor(error);
    if (status == AuthorizationStatus::authorized)
        co_return true;
    // A missing folder and a refused permission are plain refusals. Other errors, such as ENOTDIR
    // when the folder is a file, or EIO, are thrown.
    if (status == AuthorizationStatus::notDetermined || error == EACCES || error == EPERM)
        co_return false;
    throw Error::dataAccess(folder, error);
}

QList<Contact> ContactStore::unifiedContacts(const Predicate& predicate,
                                             const QList<ContactKey>& keys) const {
    return unifiedContacts(QList<Predicate>{predicate}, keys).first();
}

QList<QList<Contact>> ContactStore::unifiedContacts(const QList<Predicate>& predicates,
                                                    const QList<ContactKey>& keys,
                                                    const std::stop_token& stop) const {
    const auto snapshot = detail::AddressBookCache::snapshot(m_folder, stop);
    QList<QList<Contact>> answers;
    answers.reserve(predicates.size());
    for (const Predicate& predicate : predicates) {
        // Checked between predicates, so a stop that arrives after the snapshot is built still
        // ends the look-up before the next answer.
        if (stop.stop_requested())
            throw Stopped();
        QList<int> positions;
        switch (predicate.kind()) {
        case Predicate::Kind::emailAddress:
            positions = snapshot->contactsByEmail.value(predicate.text().trimmed().toCaseFolded());
            break;
        case Predicate::Kind::phoneNumber:
            positions = matchingPhoneNumber(*snapshot, predicate.text(), m_region);
            break;
        }
        // Each predicate gets its own list, empty when nothing matched, so the answers line up
        // with the predicates by position.
        QList<Contact>& result = answers.emplace_back();
        result.reserve(positions.size());
        for (int position : positions)
            result.append(snapshot->contacts[position].restrictedTo(keys));
    }
    return answers;
}

void ContactStore::enumerateContacts(
    const FetchRequest& request, const std::function<void(const Contact& contact, bool& stop)>& block) const {
    // No stop token is passed: the whole snapshot is built before the block runs, and only the
    // block's flag ends the walk early.
    const auto snapshot = detail::AddressBookCache::snapshot(m_folder);
    bool stop = false;
    for (const Contact& contact : snapshot->contacts) {
        block(contact.restrictedTo(request.keysToFetch), stop);
        if (stop)
            break;
    }
}

} // namespace Contacts
