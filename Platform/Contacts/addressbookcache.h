#pragma once

#include "addressbookcontact.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <stop_token>

namespace Contacts::detail {

// Where a phone number sits: the contact's position in the snapshot and the
// number's position in that contact.
struct PhoneEntry {
    int contact = 0;
    int number = 0;
};

// The whole address book at one moment, with the indexes of the look-ups.
struct Snapshot {
    QList<Contact> contacts;                    // by file path, then by the card's place in its file
    QHash<QString, QList<int>> contactsByEmail; // case-folded address -> ascending positions
    QHash<QByteArray, QList<PhoneEntry>> phonesByBucket;
    QList<PhoneEntry> unbucketedPhones; // vanity numbers, compared with every look-up
};

// The process's cache of parsed address books. A file is parsed again only when
// its identity (inode, size, modification and change times) changes; the folder
// tree is watched with inotify so that an unchanged book costs one system call to
// confirm, which keeps a store per look-up cheap. Without inotify every access
// lists the tree again (still without parsing unchanged files).
class AddressBookCache {
public:
    // The address book in `folder` as it is now. Unreadable files and subfolders are
    // skipped and logged. Throws Error: authorizationDenied when the folder is missing
    // or may not be read, dataAccessError when it cannot be listed; Stopped when `stop`
    // comes while files are read (between two files or two cards of one).
    static std::shared_ptr<const Snapshot> snapshot(const QString& folder, const std::stop_token& stop = {});

    // Tests and benchmarks: forget everything; turn watching off to exercise the
    // listing path; count the files parsed so far.
    static void clear();
    static void setChangeWatching(bool enabled);
    static std::int64_t filesRead();

    // Larger files are skipped (and logged) without being read.
    static constexpr qint64 maximumFileSize = 128 * 1024 * 1024;
};

} // namespace Contacts::detail
