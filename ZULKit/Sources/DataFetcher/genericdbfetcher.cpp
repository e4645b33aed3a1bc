#include "genericdbfetcher.h"

#include "console.h"
#include "homefolder.h"

#include <sqlite3.h>

namespace {

QString describe(DBError::Kind kind, const QString& message) {
    switch (kind) {
    case DBError::Kind::canNotOpenDB:
        return QStringLiteral("Can not open database: ") + message;
    case DBError::Kind::canNotPrepareStatement:
        return QStringLiteral("Can not prepare statement: ") + message;
    case DBError::Kind::dbNotOpened:
        return QStringLiteral("Database is not opened.");
    }
    return {};
}

} // namespace

DBError::DBError(Kind kind, QString message)
    : std::runtime_error(describe(kind, message).toStdString()), m_kind(kind), m_message(std::move(message)) {
}

QString DBError::errorDescription() const {
    return describe(m_kind, m_message);
}

SQLiteReader::SQLiteReader(QString dbPath)
    : m_logger(QStringLiteral("com.kelvo.zul.mini"), QStringLiteral("GenericDBFetcher")),
      m_dbPath(std::move(dbPath)) {}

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
    if (m_db)
        return;
    const QByteArray path = expandTilde(m_dbPath).toUtf8();
    constexpr int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_SHAREDCACHE;
    static_assert(flags == 0x30006);
    const int result = sqlite3_open_v2(path.constData(), &m_db, flags, nullptr);
    if (result != SQLITE_OK) {
        // Without a handle SQLite could not even allocate one; its message for that case is fixed.
        const QString message = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(result));
        m_logger.error("🚫 Unable to open database: %s", message);
        throw DBError::canNotOpenDB(message);
    }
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
    sqlite3_stmt* statement = prepareStatement(sql);
    if (!statement) {
        printLine(QStringLiteral("🚫 Failed to prepare query."));
        return;
    }
    long count = 0;
    try {
        // Any result other than a row ends the loop: a step error mid-way keeps the rows read so far.
        while (sqlite3_step(statement) == SQLITE_ROW) {
            if (keepRow(statement))
                ++count;
        }
    } catch (...) {
        sqlite3_finalize(statement);
        throw;
    }
    m_logger.debug("✅ Retrieved %ld results.", count);
    sqlite3_finalize(statement);
    m_logger.info("✅ SQL statement finalized.");
}

void SQLiteReader::closeDatabase() {
    std::lock_guard lock(m_openMutex);
    if (!m_db)
        return;
    if (sqlite3_close(m_db) != SQLITE_OK) {
        m_logger.error("🚫 Error closing database: %s", QString::fromUtf8(sqlite3_errmsg(m_db)));
        return;
    }
    m_logger.debug("✅ Database closed successfully.");
    m_db = nullptr;
}
