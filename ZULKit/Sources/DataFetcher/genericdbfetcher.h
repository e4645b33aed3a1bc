#pragma once

#include "logger.h"

#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// The reader's errors. One type for every row type, so callers catch it once.
class DBError : public std::runtime_error {
public:
    enum class Kind { canNotOpenDB, canNotPrepareStatement, dbNotOpened, canNotStepStatement };

    DBError(Kind kind, QString message, bool fileChanged = false);

    static DBError canNotOpenDB(const QString& message) { return {Kind::canNotOpenDB, message}; }
    static DBError canNotPrepareStatement(const QString& message, bool fileChanged = false) {
        return {Kind::canNotPrepareStatement, message, fileChanged};
    }
    static DBError dbNotOpened() { return {Kind::dbNotOpened, QString()}; }
    static DBError canNotStepStatement(const QString& message, bool fileChanged = false) {
        return {Kind::canNotStepStatement, message, fileChanged};
    }

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The connection's own message; empty for dbNotOpened.
    [[nodiscard]] const QString& message() const { return m_message; }
    [[nodiscard]] QString errorDescription() const;
    // The query failed while the file was being written, replaced or deleted under it:
    // the same query may well succeed once the file has settled. A damaged file that
    // nobody touches fails without it.
    [[nodiscard]] bool fileChanged() const { return m_fileChanged; }

private:
    Kind m_kind;
    QString m_message;
    bool m_fileChanged;
};

// The untyped half of GenericDBFetcher: one lazily opened SQLite connection and
// the query loop. Rows are handed to a callback that answers whether it kept one.
//
// The connection only reads: the files belong to other applications (the
// messaging app, the browsers), which may be writing them at the same time.
class SQLiteReader {
public:
    // How long a query waits for another program's write lock before it fails.
    static constexpr std::chrono::milliseconds defaultBusyTimeout{5000};

    explicit SQLiteReader(QString dbPath, std::chrono::milliseconds busyTimeout = defaultBusyTimeout);
    ~SQLiteReader();
    SQLiteReader(const SQLiteReader&) = delete;
    SQLiteReader& operator=(const SQLiteReader&) = delete;

    // Opens the connection unless an earlier attempt already made a handle,
    // successful or not: a failed open is never retried.
    void openDatabase();
    // Compiles the first statement of the text; nullptr when it holds none.
    sqlite3_stmt* prepareStatement(const QString& sql);
    // Runs the query; `keepRow` is called on every row and answers whether a record was kept.
    // A step that fails (busy, corrupt page, I/O error) fails the whole query. A file
    // deleted since the open fails it too, and one put in its place, or written over the
    // old one in place, is opened afresh and read. Only a regular file is ever opened:
    // anything else at the path fails the query and leaves the connection as it was.
    void executeQuery(const QString& sql, const std::function<bool(sqlite3_stmt*)>& keepRow);
    void closeDatabase();

    [[nodiscard]] const QString& dbPath() const { return m_dbPath; }
    [[nodiscard]] sqlite3* connection() const;

private:
    // What the file at the path was when the connection opened it: another file, or new
    // bytes written into it, show in these.
    struct FileStatus {
        bool exists = false;
        bool regular = false;
        std::int64_t device = 0;
        std::int64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modified = 0; // nanoseconds
        std::int64_t changed = 0;  // nanoseconds
        bool operator==(const FileStatus&) const = default;
    };
    [[nodiscard]] FileStatus fileStatus() const;

    void openLocked();
    bool closeLocked();
    // Whether the file at the path is no longer the one the connection read when it
    // opened: deleted, another file in its place, or the same file written over.
    [[nodiscard]] bool fileChangedLocked() const;
    // Reopens at the path when the file there changed since the open; fails the query
    // when no regular file is there.
    void followChangedFile();

    Logger m_logger;
    // Queries share the connection; following a replaced file closes it, so that
    // waits until no query is running.
    std::shared_mutex m_useMutex;
    mutable std::mutex m_openMutex;
    sqlite3* m_db = nullptr;
    // Absent unless the connection opened successfully.
    std::optional<FileStatus> m_openedStatus;
    QString m_dbPath;
    std::chrono::milliseconds m_busyTimeout;
};

// A small generic reader of one SQLite file, parameterised by the record a row becomes.
// The connection opens on the first query and stays open until destruction; every
// value is spliced into the SQL text by the owner, nothing is bound.
template <typename T> class GenericDBFetcher {
public:
    using DBError = ::DBError;
    // Reads the current row through the sqlite3_column_* functions; returns no
    // record to drop the row. Must not step, reset or finalize the statement.
    using RowMapper = std::function<std::optional<T>(sqlite3_stmt*)>;

    explicit GenericDBFetcher(QString dbPath,
                              std::chrono::milliseconds busyTimeout = SQLiteReader::defaultBusyTimeout)
        : m_reader(std::move(dbPath), busyTimeout) {}

    void openDatabase() { m_reader.openDatabase(); }
    sqlite3_stmt* prepareStatement(const QString& sql) { return m_reader.prepareStatement(sql); }

    QList<T> executeQuery(const QString& sql, const RowMapper& rowMapper) {
        QList<T> results;
        m_reader.executeQuery(sql, [&](sqlite3_stmt* statement) {
            std::optional<T> record = rowMapper(statement);
            if (!record)
                return false;
            results.append(std::move(*record));
            return true;
        });
        return results;
    }

    [[nodiscard]] const QString& dbPath() const { return m_reader.dbPath(); }
    // The connection, absent before the first open; for an owner's connection settings.
    [[nodiscard]] sqlite3* connection() const { return m_reader.connection(); }

private:
    SQLiteReader m_reader;
};
