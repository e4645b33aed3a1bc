#include "genericdbfetcher.h"

#include "console.h"
#include "homefolder.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kNotARegularFile = QStringLiteral("not a regular file");

QString describe(DBError::Kind kind, const QString& message) {
    switch (kind) {
    case DBError::Kind::canNotOpenDB:
        return QStringLiteral("Can not open database: ") + message;
    case DBError::Kind::canNotPrepareStatement:
        return QStringLiteral("Can not prepare statement: ") + message;
    case DBError::Kind::dbNotOpened:
        return QStringLiteral("Database is not opened.");
    case DBError::Kind::canNotStepStatement:
        return QStringLiteral("Can not step statement: ") + message;
    }
    return {};
}

// One step, and the connection's message when it fails. The connection's mutex is
// held across both: another thread's query on the same connection could otherwise
// replace the message in between.
int step(sqlite3* db, sqlite3_stmt* statement, QString& message) {
    sqlite3_mutex* mutex = sqlite3_db_mutex(db);
    sqlite3_mutex_enter(mutex);
    const int result = sqlite3_step(statement);
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_mutex_leave(mutex);
    return result;
}

// Whether the file at the connection's path is no longer the one it reads: deleted,
// or another file written or moved in its place (a restore, a copy moved over it).
// The connection would otherwise go on reading the old file for as long as it is open.
bool hasMoved(sqlite3* db) {
    int moved = 0;
    return db && sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved;
}

using OpenCall = int (*)(const char*, int, int);
std::atomic<OpenCall> g_systemOpen{nullptr};

// SQLite's open() of a file. Opening a FIFO waits until some program opens it for
// writing, which may be never: a FIFO put where the database, its journal or its
// log is expected would hold the query's thread for good. So nothing is waited for,
// and a FIFO is not opened at all.
int openWithoutWaiting(const char* path, int flags, int mode) {
    const int fd = g_systemOpen.load()(path, flags | O_NONBLOCK, mode);
    if (fd < 0)
        return fd;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode)) {
        ::close(fd);
        errno = ENXIO;
        return -1;
    }
    // Reading then waits as usual (for a regular file or a folder it never does).
    if (!(flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Puts openWithoutWaiting() in place of the open() of SQLite's file system, once per
// process, for every connection the process makes.
void openFilesWithoutWaiting() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
        if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
            return;
        g_systemOpen = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
        if (g_systemOpen.load())
            vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openWithoutWaiting));
    });
}

std::int64_t nanoseconds(const timespec& time) {
    return std::int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

DBError::DBError(Kind kind, QString message, bool fileChanged)
    : std::runtime_error(describe(kind, message).toStdString()), m_kind(kind), m_message(std::move(message)),
      m_fileChanged(fileChanged) {}

QString DBError::errorDescription() const {
    return describe(m_kind, m_message);
}

SQLiteReader::SQLiteReader(QString dbPath, std::chrono::milliseconds busyTimeout)
    : m_logger(QStringLiteral("com.kelvo.zul.mini"), QStringLiteral("GenericDBFetcher")),
      m_dbPath(std::move(dbPath)), m_busyTimeout(busyTimeout) {
    openFilesWithoutWaiting();
}

SQLiteReader::~SQLiteReader() {
    closeDatabase();
}

sqlite3* SQLiteReader::connection() const {
    std::lock_guard lock(m_openMutex);
    return m_db;
}

void SQLiteReader::openDatabase() {
    // Held across the check and the open, so two first queries open one connection.
    std::lock_guard lock(m_openMutex);
    openLocked();
}

SQLiteReader::FileStatus SQLiteReader::fileStatus() const {
    struct stat status {};
    // Followed through symbolic links: a link to the database is the database.
    if (::stat(expandTilde(m_dbPath).toUtf8().constData(), &status) != 0)
        return {};
    return {true,
            S_ISREG(status.st_mode),
            std::int64_t(status.st_dev),
            std::int64_t(status.st_ino),
            std::int64_t(status.st_size),
            nanoseconds(status.st_mtim),
            nanoseconds(status.st_ctim)};
}

void SQLiteReader::openLocked() {
    if (m_db)
        return;
    // Taken before the open: a change from now on shows at the next query.
    const FileStatus status = fileStatus();
    if (status.exists && !status.regular) {
        // Nothing is opened, so nothing failed that must stay failed: a regular
        // file put there later is opened.
        m_logger.error("🚫 Unable to open database: %s", kNotARegularFile);
        throw DBError::canNotOpenDB(kNotARegularFile);
    }
    const QByteArray path = expandTilde(m_dbPath).toUtf8();
    // Read-only, and so never created, rolled back or checkpointed: a missing file
    // fails to open, and a hot journal left by a writer that died fails the query
    // until that writer's own recovery. A database in write-ahead-log mode still
    // reads; SQLite makes the shared-memory file it needs beside it.
    constexpr int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_SHAREDCACHE;
    const int result = sqlite3_open_v2(path.constData(), &m_db, flags, nullptr);
    if (result != SQLITE_OK) {
        // Without a handle SQLite could not even allocate one; its message for that case is fixed.
        const QString message = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(result));
        m_logger.error("🚫 Unable to open database: %s", message);
        throw DBError::canNotOpenDB(message);
    }
    // The messaging app locks the file while it writes (in rollback-journal mode,
    // readers too): a short write is waited for, a stuck one fails the query.
    sqlite3_busy_timeout(m_db, int(m_busyTimeout.count()));
    m_openedStatus = status;
    m_logger.debug("✅ Database opened successfully.");
}

sqlite3_stmt* SQLiteReader::prepareStatement(const QString& sql) {
    sqlite3* db = connection();
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        m_logger.error("🚫 Error preparing statement. %s", message);
        throw DBError::canNotPrepareStatement(message);
    }
    return statement;
}

void SQLiteReader::executeQuery(const QString& sql, const std::function<bool(sqlite3_stmt*)>& keepRow) {
    openDatabase();
    std::shared_lock use(m_useMutex);
    // Whether the file changed since the open, or while this query read it. No other
    // query reopens meanwhile: that waits for this one to end.
    const auto fileChanged = [this] {
        std::lock_guard lock(m_openMutex);
        return fileChangedLocked();
    };
    if (fileChanged()) {
        use.unlock();
        followChangedFile();
        use.lock();
    }
    sqlite3_stmt* statement = nullptr;
    try {
        statement = prepareStatement(sql);
    } catch (const DBError& error) {
        throw DBError::canNotPrepareStatement(error.message(), fileChanged());
    }
    if (!statement) {
        printLine(QStringLiteral("🚫 Failed to prepare query."));
        return;
    }
    sqlite3* db = connection();
    long count = 0;
    int result;
    QString message;
    try {
        while ((result = step(db, statement, message)) == SQLITE_ROW) {
            if (keepRow(statement))
                ++count;
        }
    } catch (...) {
        sqlite3_finalize(statement);
        throw;
    }
    if (result != SQLITE_DONE) {
        // The rows so far are only part of the answer (busy, locked, a damaged page,
        // a file cut short): none of them is returned.
        m_logger.error("🚫 Error stepping statement. %s", message);
        sqlite3_finalize(statement);
        // Pages read while the file was changing under the query may be wrong; the
        // next query reads them again.
        sqlite3_db_release_memory(db);
        throw DBError::canNotStepStatement(message, fileChanged());
    }
    m_logger.debug("✅ Retrieved %ld results.", count);
    sqlite3_finalize(statement);
    m_logger.info("✅ SQL statement finalized.");
}

void SQLiteReader::closeDatabase() {
    std::lock_guard lock(m_openMutex);
    closeLocked();
}

bool SQLiteReader::closeLocked() {
    if (!m_db)
        return true;
    if (sqlite3_close(m_db) != SQLITE_OK) {
        m_logger.error("🚫 Error closing database: %s", QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }
    m_logger.debug("✅ Database closed successfully.");
    m_db = nullptr;
    m_openedStatus.reset();
    return true;
}

bool SQLiteReader::fileChangedLocked() const {
    // A failed open stays failed.
    if (!m_db || !m_openedStatus)
        return false;
    // SQLite compares the file it has open with the one at the path; the status also
    // tells new bytes in the same file, which SQLite's page cache would not notice
    // in write-ahead-log mode, nor when the new file's change counter happens to match.
    return hasMoved(m_db) || fileStatus() != *m_openedStatus;
}

void SQLiteReader::followChangedFile() {
    std::unique_lock use(m_useMutex);
    std::lock_guard lock(m_openMutex);
    // Another query may have followed it meanwhile.
    if (!fileChangedLocked())
        return;
    // The connection stays until a regular file is back: opening now would only fail,
    // and a failed open is kept for good.
    const FileStatus status = fileStatus();
    if (!status.exists) {
        const QString message = QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN));
        m_logger.error("🚫 Unable to open database: %s", message);
        throw DBError::canNotOpenDB(message);
    }
    if (!status.regular) {
        m_logger.error("🚫 Unable to open database: %s", kNotARegularFile);
        throw DBError::canNotOpenDB(kNotARegularFile);
    }
    if (closeLocked())
        openLocked();
}
