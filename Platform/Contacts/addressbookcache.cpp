/*
 * Keeps parsed vCard contacts per address-book folder for the whole process, behind one mutex.
 * snapshot moves the folder to the front of a short most-recently-used list and rebuilds only when
 * there is no snapshot, the FileAccess object changed, or the inotify watch reports events or is
 * gone. refresh lists the tree again with Lister (recursive, depth-limited, guarded against loops,
 * sorted by path), reads again only the files whose identity changed, and builds a new Snapshot
 * with email and phone indexes when anything changed. Any exception wipes that folder's state so
 * that the next call starts over.
 */
#include "addressbookcache.h"

#include "contactserror.h"
#include "contactsfileaccess.h"
#include "logger.h"
#include "phonenumbermatching.h"
#include "vcardreader.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Contacts::detail {

namespace {

// The root is depth 0 and a subfolder is entered only while depth + 1 < 8, so depth 7 is the
// deepest folder listed.
constexpr int maximumDepth = 8;
// Pushing a fifth folder drops the least recently used one, whose destructor closes its watch.
constexpr std::size_t rememberedFolders = 4;
// A watch covers one folder, so every listed folder is added on its own; IN_ONLYDIR makes adding
// fail on anything that is not a directory.
constexpr std::uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                    IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

const Logger& logger() {
    static const Logger instance(QStringLiteral("com.velk.platform"), QStringLiteral("Contacts"));
    return instance;
}

QString errorText(int errorNumber) {
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// A file counts as unchanged only when device, inode, size, modification time and status-change
// time all match to the nanosecond; the status-change time also catches permission changes.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileIdentity of(const struct stat& info) {
        return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    }
    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// Failed reads are cached too, so an unreadable file is not tried again until its identity
// changes.
struct CachedFile {
    FileIdentity identity;
    std::shared_ptr<const QList<Contact>> contacts; // null: could not be read
};

struct FoundFile {
    QByteArray path;
    FileIdentity identity;
};

// Owns the inotify descriptor; with copying deleted, the descriptor is closed exactly once.
class FolderState {
public:
    explicit FolderState(QString folder) : folder(std::move(folder)) {}
    ~FolderState() { closeWatch(); }
    FolderState(const FolderState&) = delete;
    FolderState& operator=(const FolderState&) = delete;

    void closeWatch() {
        if (watchDescriptor >= 0)
            ::close(watchDescriptor);
        watchDescriptor = -1;
    }

    const QString folder;
    std::shared_ptr<const FileAccess> checkedWith; // the permission check the snapshot passed
    int watchDescriptor = -1;
    QHash<QByteArray, CachedFile> files;
    std::shared_ptr<const Snapshot> snapshot;
};

struct Cache {
    std::mutex mutex;
    std::list<std::unique_ptr<FolderState>> folders; // most recently used first
    bool watching = true;
    // Atomic because filesRead() loads it without taking the mutex; counts only reads that
    // finished parsing.
    std::atomic<std::int64_t> filesRead{0};
};

Cache& cache() {
    static Cache instance;
    return instance;
}

// Drains the watch; true when anything happened since the last look (or when
// nothing is watched, so that every access lists the tree again).
bool changesPending(FolderState& state) {
    if (state.watchDescriptor < 0)
        return true;
    // Only whether bytes arrive matters; the events themselves are thrown away, so any event
    // forces a new listing.
    alignas(inotify_event) char buffer[4096];
    bool changed = false;
    for (;;) {
        const ssize_t count = ::read(state.watchDescriptor, buffer, sizeof buffer);
        if (count > 0) {
            changed = true;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // The descriptor is non-blocking, so EAGAIN means the queue is drained.
        if (count < 0 && errno == EAGAIN)
            return changed;
        // The watch broke; fall back to listing.
        state.closeWatch();
        return true;
    }
}

bool isVCardFile(const char* name) {
    const std::size_t length = std::strlen(name);
    auto endsWith = [&](const char* suffix) {
        const std::size_t suffixLength = std::strlen(suffix);
        // The name needs at least one character before the suffix: ".vcf" alone is skipped, and
        // "A.VCF" matches because the compare ignores case.
        return length > suffixLength && strcasecmp(name + length - suffixLength, suffix) == 0;
    };
    return endsWith(".vcf") || endsWith(".vcard");
}

class Lister {
public:
    Lister(FolderState& state, const FileAccess& access) : m_state(state), m_access(access) {}

    QList<FoundFile> list() {
        const QByteArray root = QFile::encodeName(m_state.folder);
        struct stat info {};
        // Marking the root as visited stops a link back to it from listing it again; if stat
        // fails, nothing is marked.
        if (::stat(root.constData(), &info) == 0)
            m_visited.insert({info.st_dev, info.st_ino});
        listFolder(root, 0);
        // Sorting by path fixes the order of contacts in the snapshot, whatever order readdir
        // returns.
        std::sort(m_found.begin(), m_found.end(),
                  [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
        return std::move(m_found);
    }

private:
    void watch(const QByteArray& path) {
        if (m_state.watchDescriptor >= 0 &&
            inotify_add_watch(m_state.watchDescriptor, path.constData(), watchMask) < 0) {
            logger().info("Address-book changes are not watched: %{public}s", errorText(errno));
            m_state.closeWatch();
        }
    }

    void listFolder(const QByteArray& path, int depth) {
        // Watched before it is read, so that no change made while reading goes unseen.
        watch(path);
        DIR* directory = ::opendir(path.constData());
        if (!directory) {
            const int error = errno;
            // Only the root folder throws; unreadable subfolders are logged and skipped.
            if (depth == 0)
                throw Error::dataAccess(m_state.folder, error);
            logger().error("Skipped the address-book folder %s: %{public}s", QFile::decodeName(path),
                           errorText(error));
            return;
        }
        QList<QByteArray> subfolders;
        while (const dirent* entry = ::readdir(directory)) {
            if (entry->d_name[0] == '.')
                continue; // ".", "..", and the hidden files of editors and sync tools
            struct stat info {};
            // A flag of 0 follows symbolic links, so linked folders and files are included;
            // m_visited keeps linked folders from being listed twice.
            if (::fstatat(::dirfd(directory), entry->d_name, &info, 0) != 0)
                continue; // gone meanwhile, or a dangling link
            const QByteArray child = path + '/' + entry->d_name;
            if (S_ISDIR(info.st_mode)) {
                if (depth + 1 < maximumDepth && m_visited.insert({info.st_dev, info.st_ino}).second)
                    subfolders.append(child);
            } else if (S_ISREG(info.st_mode) && isVCardFile(entry->d_name)) {
                m_found.append({child, FileIdentity::of(info)});
            }
        }
        ::closedir(directory);
        // Recursing only after closedir keeps a single directory stream open at a time.
        for (const QByteArray& subfolder : subfolders) {
            if (const int error = m_access.readAccess(QFile::decodeName(subfolder), true); error != 0) {
                logger().error("Skipped the address-book folder %s: %{public}s", QFile::decodeName(subfolder),
                               errorText(error));
                continue;
            }
            listFolder(subfolder, depth + 1);
        }
    }

    FolderState& m_state;
    const FileAccess& m_access;
    std::set<std::pair<dev_t, ino_t>> m_visited;
    QList<FoundFile> m_found;
};

QString noCardReason(const VCardReader::Result& result) {
    if (result.blank)
        return QStringLiteral("it holds no text");
    if (result.skippedCards > 0)
        return QStringLiteral("none of its %1 cards has an END line").arg(result.skippedCards);
    return QStringLiteral("it holds no BEGIN:VCARD line");
}

std::shared_ptr<const QList<Contact>> readFile(const QByteArray& nativePath, const FileIdentity& identity,
                                               const FileAccess& access, const std::stop_token& stop) {
    const QString path = QFile::decodeName(nativePath);
    if (const int error = access.readAccess(path, false); error != 0) {
        logger().error("Skipped the address-book file %s: %{public}s", path, errorText(error));
        return nullptr;
    }
    // Checks the size recorded at listing time before opening the file.
    if (identity.size > AddressBookCache::maximumFileSize) {
        logger().error("Skipped the address-book file %s: it holds %ld bytes, more than an address book does",
                       path, qint64(identity.size));
        return nullptr;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logger().error("Skipped the address-book file %s: %{public}s", path, file.errorString());
        return nullptr;
    }
    // Bounded even when the file grew since it was listed.
    const QByteArray data = file.read(qMin<qint64>(identity.size, AddressBookCache::maximumFileSize) + 1);
    if (data.size() > AddressBookCache::maximumFileSize) {
        logger().error("Skipped the address-book file %s: it grew past the size of an address book", path);
        return nullptr;
    }
    VCardReader::Result result = VCardReader::read(data, stop);
    // Stopped goes up to snapshot's catch, which resets the folder.
    if (result.stopped)
        throw Stopped();
    cache().filesRead.fetch_add(1);
    // An empty file gives an empty list without a log line.
    if (result.contacts.isEmpty() && !data.isEmpty()) {
        // Everyone in the file would vanish from the interface without a word.
        logger().error("Read no card from %s: %{public}s", path, noCardReason(result));
    } else if (result.skippedCards > 0 || result.droppedProperties > 0) {
        logger().info("Read %ld cards from %s; skipped %ld cards without END and %ld unreadable values",
                      qint64(result.contacts.size()), path, qint64(result.skippedCards),
                      qint64(result.droppedProperties));
    }
    // A parsed file is never null, even with no contacts; null means the access check, the size
    // check or the open failed.
    return std::make_shared<const QList<Contact>>(std::move(result.contacts));
}

// Positions index snapshot->contacts; emails are trimmed and case-folded, and a contact listing
// one address twice is indexed once under it. Phones without a bucket go to unbucketedPhones, and
// empty buckets are dropped.
std::shared_ptr<const Snapshot> buildSnapshot(const QList<std::shared_ptr<const QList<Contact>>>& files) {
    auto snapshot = std::make_shared<Snapshot>();
    qsizetype total = 0;
    for (const auto& contacts : files)
        total += contacts->size();
    snapshot->contacts.reserve(total);
    for (const auto& contacts : files) {
        for (const Contact& contact : *contacts) {
            const int position = int(snapshot->contacts.size());
            snapshot->contacts.append(contact);
            for (const QString& address : contact.emailAddresses) {
                QList<int>& positions = snapshot->contactsByEmail[address.trimmed().toCaseFolded()];
                if (positions.isEmpty() || positions.last() != position)
                    positions.append(position);
            }
            for (int number = 0; number < contact.phoneNumbers.size(); ++number) {
                const auto bucket = PhoneNumberMatching::bucket(contact.phoneNumbers[number].stringValue);
                if (!bucket)
                    snapshot->unbucketedPhones.append({position, number});
                else if (!bucket->isEmpty())
                    snapshot->phonesByBucket[*bucket].append({position, number});
            }
        }
    }
    return snapshot;
}

void refresh(FolderState& state, const FileAccess& access, bool watching, const std::stop_token& stop) {
    // The descriptor is made fresh on every refresh and filled during listing, so the watches
    // match the tree just listed.
    state.closeWatch();
    if (watching) {
        state.watchDescriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (state.watchDescriptor < 0)
            logger().info("Address-book changes are not watched: %{public}s", errorText(errno));
    }
    const QList<FoundFile> found = Lister(state, access).list();

    // A file swapped for another one keeps the count the same, but the new path is not in the
    // cache, so the read below still sets changed.
    bool changed = !state.snapshot || found.size() != state.files.size();
    QHash<QByteArray, CachedFile> files;
    files.reserve(found.size());
    QList<std::shared_ptr<const QList<Contact>>> readable;
    for (const FoundFile& file : found) {
        const auto cached = state.files.constFind(file.path);
        CachedFile entry;
        // Cached entries are reused as they are, failed (null) ones included.
        if (cached != state.files.cend() && cached->identity == file.identity) {
            entry = *cached;
        } else {
            // Stop is checked only before each read.
            if (stop.stop_requested())
                throw Stopped();
            entry = {file.identity, readFile(file.path, file.identity, access, stop)};
            changed = true;
        }
        if (entry.contacts)
            readable.append(entry.contacts);
        files.insert(file.path, std::move(entry));
    }
    // Files that were not found this time leave the cache here.
    state.files = std::move(files);
    // When nothing changed, the previous snapshot object is kept.
    if (changed)
        state.snapshot = buildSnapshot(readable);
}

} // namespace

std::shared_ptr<const Snapshot> AddressBookCache::snapshot(const QString& folder,
                                                           const std::stop_token& stop) {
    Cache& shared = cache();
    // The lock is held through listing and reading, so calls for other folders wait too.
    std::lock_guard lock(shared.mutex);
    auto found = std::find_if(shared.folders.begin(), shared.folders.end(),
                              [&](const auto& state) { return state->folder == folder; });
    if (found == shared.folders.end()) {
        shared.folders.push_front(std::make_unique<FolderState>(folder));
        if (shared.folders.size() > rememberedFolders)
            shared.folders.pop_back();
    } else if (found != shared.folders.begin()) {
        // splice moves the node without moving the FolderState, so references to it stay valid.
        shared.folders.splice(shared.folders.begin(), shared.folders, found);
    }
    FolderState& state = *shared.folders.front();
    const auto access = Dependencies::get<FileAccessKey>();
    // While nothing happened in the watched tree (a change of the folder's own
    // permissions included), neither its files nor its permission need a new look.
    if (!state.snapshot || state.checkedWith != access || changesPending(state)) {
        try {
            // The root's permission is checked before anything is listed; a denial throws and
            // clears the state below.
            if (access->readAccess(folder, true) != 0)
                throw Error::authorizationDenied();
            refresh(state, *access, shared.watching, stop);
            // Set only after a refresh that succeeded.
            state.checkedWith = access;
        } catch (...) {
            // The next access starts over rather than trusting a half-made watch.
            state.closeWatch();
            state.checkedWith.reset();
            state.snapshot.reset();
            state.files.clear();
            throw;
        }
    }
    // The caller's shared pointer keeps the snapshot alive across later refreshes, clear and
    // eviction.
    return state.snapshot;
}

void AddressBookCache::clear() {
    Cache& shared = cache();
    std::lock_guard lock(shared.mutex);
    // Destroying the states closes their watches; the next snapshot reads every file again, and
    // filesRead keeps counting.
    shared.folders.clear();
}

void AddressBookCache::setChangeWatching(bool enabled) {
    Cache& shared = cache();
    std::lock_guard lock(shared.mutex);
    shared.watching = enabled;
    // Dropping every folder makes the new setting apply to all of them on their next access.
    shared.folders.clear();
}

std::int64_t AddressBookCache::filesRead() {
    return cache().filesRead.load();
}

} // namespace Contacts::detail
