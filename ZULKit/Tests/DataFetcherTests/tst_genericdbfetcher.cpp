#include "console.h"
#include "genericdbfetcher.h"
#include "logger.h"
#include "sqlitefilehooks.h"
#include "testfiles.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QtConcurrent>

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

using TestSupport::fileContents;
using TestSupport::inode;
using TestSupport::makeFifo;
using TestSupport::overwriteInPlace;
using TestSupport::releaseFifo;

namespace {

const QString kCategory = QStringLiteral("GenericDBFetcher");
// Long enough for a slow machine to take a lock that was just released, short
// enough that a test which runs into it stays quick.
constexpr auto kShortBusyTimeout = 200ms;

// Writes a small database with one table of three rows and returns its path.
QString makeDatabase(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT);"
                 "INSERT INTO item (name) VALUES ('one'), ('two'), ('three');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

// Every file of the folder with a digest of its bytes.
QMap<QString, QByteArray> folderContents(const QString& folder) {
    QMap<QString, QByteArray> result;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(info.filePath()));
        result.insert(info.fileName(), QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    return result;
}

sqlite3* openWriter(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(path));
    return db;
}

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql, sqlite3_errmsg(db));
}

// The state a writer leaves when it dies in the middle of a transaction in
// rollback-journal mode: some changed pages already in the file, their old
// contents in a hot journal beside it. Made by copying both files while a live
// writer is at that point. Returns the folder holding chat.db and chat.db-journal.
QString makeHotJournal(const QString& folder) {
    const QString scratch = folder + QStringLiteral("/journal-scratch.db");
    sqlite3* writer = openWriter(scratch);
    exec(writer, "CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                 "INSERT INTO item (name) SELECT hex(randomblob(40)) FROM n;");
    // A one-page cache makes the update spill changed pages into the file before the commit.
    exec(writer, "PRAGMA cache_size=1; BEGIN; UPDATE item SET name = lower(name);");
    const QString crashed = folder + QStringLiteral("/crashed");
    QDir(folder).mkpath(QStringLiteral("crashed"));
    if (!QFile::copy(scratch, crashed + QStringLiteral("/chat.db")) ||
        !QFile::copy(scratch + QStringLiteral("-journal"), crashed + QStringLiteral("/chat.db-journal")))
        qFatal("no hot journal to copy");
    exec(writer, "ROLLBACK");
    sqlite3_close(writer);
    return crashed;
}

// A database in write-ahead-log mode whose last rows are only in the log, as
// when the messaging app is running or was stopped before a checkpoint.
// Returns the folder holding chat.db and chat.db-wal.
QString makeUncheckpointedLog(const QString& folder) {
    const QString scratch = folder + QStringLiteral("/log-scratch.db");
    sqlite3* writer = openWriter(scratch);
    exec(writer, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                 "CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT);");
    exec(writer, "INSERT INTO item (name) VALUES ('one'), ('two'), ('three');");
    const QString stopped = folder + QStringLiteral("/stopped");
    QDir(folder).mkpath(QStringLiteral("stopped"));
    if (!QFile::copy(scratch, stopped + QStringLiteral("/chat.db")) ||
        !QFile::copy(scratch + QStringLiteral("-wal"), stopped + QStringLiteral("/chat.db-wal")))
        qFatal("no write-ahead log to copy");
    sqlite3_close(writer);
    return stopped;
}

// A database in the given journal mode holding `names` in its table, written and
// closed as a finished copy is: no log or shared-memory file beside it.
QString makeDatabase(const QString& path, const char* journalMode, const QStringList& names,
                     int blobBytes = 0) {
    sqlite3* db = openWriter(path);
    exec(db, QByteArray("PRAGMA journal_mode=") + journalMode);
    exec(db, "BEGIN; CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT, padding BLOB)");
    for (const QString& name : names)
        exec(db, QStringLiteral("INSERT INTO item (name, padding) VALUES ('%1', zeroblob(%2))")
                     .arg(name)
                     .arg(blobBytes)
                     .toUtf8()
                     .constData());
    exec(db, "COMMIT");
    sqlite3_close(db);
    return path;
}

struct Item {
    qint64 id;
    QString name;
};

std::optional<Item> mapItem(sqlite3_stmt* statement) {
    return Item{sqlite3_column_int64(statement, 0),
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)))};
}

QStringList names(const QList<Item>& items) {
    QStringList result;
    for (const Item& item : items)
        result.append(item.name);
    return result;
}

} // namespace

class GenericDBFetcherTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsRowsInOrderAndLogs() {
        QTemporaryDir dir;
        LogCapture log;
        {
            GenericDBFetcher<Item> fetcher(makeDatabase(dir.filePath("a.db")));
            const auto items = fetcher.executeQuery("SELECT id, name FROM item ORDER BY id", mapItem);
            QCOMPARE(names(items), (QStringList{"one", "two", "three"}));
            QCOMPARE(log.texts(kCategory),
                     (QStringList{"✅ Database opened successfully.", "✅ Retrieved 3 results.",
                                  "✅ SQL statement finalized."}));
            const auto entries = log.entries(kCategory);
            QCOMPARE(entries[0].level, LogLevel::Debug);
            QCOMPARE(entries[1].level, LogLevel::Debug);
            QCOMPARE(entries[2].level, LogLevel::Info);
            QCOMPARE(entries[0].subsystem, QStringLiteral("com.kelvo.zul.mini"));
            log.clear();
        }
        QCOMPARE(log.texts(kCategory), QStringList{"✅ Database closed successfully."});
    }

    void tildeIsExpanded() {
        TestSupport::ScopedHome home;
        makeDatabase(home.filePath("h.db"));
        GenericDBFetcher<Item> fetcher(QStringLiteral("~/h.db"));
        QCOMPARE(fetcher.executeQuery("SELECT id, name FROM item", mapItem).size(), 3);
    }

    void emptyResultAndDecliningMapper() {
        QTemporaryDir dir;
        GenericDBFetcher<Item> fetcher(makeDatabase(dir.filePath("a.db")));
        LogCapture log;
        QVERIFY(fetcher.executeQuery("SELECT id, name FROM item WHERE id > 10", mapItem).isEmpty());
        QVERIFY(fetcher
                    .executeQuery("SELECT id, name FROM item",
                                  [](sqlite3_stmt* s) -> std::optional<Item> {
                                      if (sqlite3_column_int64(s, 0) == 2)
                                          return mapItem(s);
                                      return std::nullopt;
                                  })
                    .size() == 1);
        // Declined rows are not counted.
        QCOMPARE(log.texts(kCategory), (QStringList{"✅ Database opened successfully.",
                                                    "✅ Retrieved 0 results.", "✅ SQL statement finalized.",
                                                    "✅ Retrieved 1 results.", "✅ SQL statement finalized."}));
    }

    void onlyTheFirstStatementRuns() {
        QTemporaryDir dir;
        GenericDBFetcher<Item> fetcher(makeDatabase(dir.filePath("a.db")));
        const auto items =
            fetcher.executeQuery("SELECT id, name FROM item WHERE id = 1; DELETE FROM item;", mapItem);
        QCOMPARE(names(items), QStringList{"one"});
        QCOMPARE(fetcher.executeQuery("SELECT id, name FROM item", mapItem).size(), 3);
    }

    void commentOnlySqlPrintsAndReturnsEmpty() {
        QTemporaryDir dir;
        GenericDBFetcher<Item> fetcher(makeDatabase(dir.filePath("a.db")));
        fetcher.openDatabase();
        LogCapture log;
        ConsoleCapture console;
        QVERIFY(fetcher.executeQuery("-- nothing here\n   ", mapItem).isEmpty());
        QCOMPARE(console.lines(), QStringList{"🚫 Failed to prepare query."});
        QVERIFY(log.entries(kCategory).isEmpty());
    }

    void sqlThatDoesNotCompile() {
        QTemporaryDir dir;
        GenericDBFetcher<Item> fetcher(makeDatabase(dir.filePath("a.db")));
        LogCapture log;
        try {
            fetcher.executeQuery("SELEC id FROM item", mapItem);
            QFAIL("no error");
        } catch (const DBError& error) {
            QCOMPARE(error.kind(), DBError::Kind::canNotPrepareStatement);
            QCOMPARE(error.message(), QStringLiteral("near \"SELEC\": syntax error"));
            QCOMPARE(error.errorDescription(),
                     QStringLiteral("Can not prepare statement: near \"SELEC\": syntax error"));
        }
        const auto entries = log.entries(kCategory);
        QCOMPARE(entries.last().level, LogLevel::Error);
        QCOMPARE(entries.last().text,
                 QStringLiteral("🚫 Error preparing statement. near \"SELEC\": syntax error"));
        QCOMPARE(entries.last().redactedText, QStringLiteral("🚫 Error preparing statement. <private>"));
    }

    void missingFileIsNotCreated() {
        QTemporaryDir dir;
        const QString path = dir.filePath("chat.db");
        GenericDBFetcher<Item> fetcher(path);
        for (const DBError::Kind kind :
             {DBError::Kind::canNotOpenDB, DBError::Kind::canNotPrepareStatement}) {
            try {
                fetcher.executeQuery("SELECT id, name FROM item", mapItem);
                QFAIL("no error");
            } catch (const DBError& error) {
                QCOMPARE(error.kind(), kind);
                QCOMPARE(error.message(), QStringLiteral("unable to open database file"));
            }
        }
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void theFilesAreLeftAsTheyWere() {
        QTemporaryDir dir;
        // A writer that died mid-transaction: reading would need the rollback that
        // only the messaging app may do, so the query fails instead.
        const QString crashed = makeHotJournal(dir.path());
        auto before = folderContents(crashed);
        QCOMPARE(before.keys(), (QStringList{"chat.db", "chat.db-journal"}));
        {
            GenericDBFetcher<Item> fetcher(crashed + "/chat.db");
            try {
                fetcher.executeQuery("SELECT id, name FROM item", mapItem);
                QFAIL("read past a hot journal");
            } catch (const DBError& error) {
                QCOMPARE(error.kind(), DBError::Kind::canNotPrepareStatement);
                QCOMPARE(error.message(), QStringLiteral("attempt to write a readonly database"));
            }
        }
        QCOMPARE(folderContents(crashed), before);

        // A log that was never checkpointed: its rows are read, and closing the
        // last connection does not move them into the database file.
        const QString stopped = makeUncheckpointedLog(dir.path());
        before = folderContents(stopped);
        {
            GenericDBFetcher<Item> fetcher(stopped + "/chat.db");
            QCOMPARE(names(fetcher.executeQuery("SELECT id, name FROM item ORDER BY id", mapItem)),
                     (QStringList{"one", "two", "three"}));
        }
        const auto after = folderContents(stopped);
        QCOMPARE(after.value("chat.db"), before.value("chat.db"));
        QCOMPARE(after.value("chat.db-wal"), before.value("chat.db-wal"));
    }

    void failedOpenIsNeverRetried() {
        QTemporaryDir dir;
        const QString path = dir.filePath("missing-folder/chat.db");
        GenericDBFetcher<Item> fetcher(path);
        LogCapture log;
        try {
            fetcher.executeQuery("SELECT 1", mapItem);
            QFAIL("no error");
        } catch (const DBError& error) {
            QCOMPARE(error.kind(), DBError::Kind::canNotOpenDB);
            QCOMPARE(error.errorDescription(),
                     QStringLiteral("Can not open database: unable to open database file"));
        }
        QCOMPARE(log.texts(kCategory),
                 QStringList{"🚫 Unable to open database: unable to open database file"});
        QCOMPARE(log.entries(kCategory).first().level, LogLevel::Error);

        // Even once the folder exists, the stored failed handle answers.
        QDir(dir.path()).mkpath("missing-folder");
        makeDatabase(path);
        try {
            fetcher.executeQuery("SELECT id, name FROM item", mapItem);
            QFAIL("no error");
        } catch (const DBError& error) {
            QCOMPARE(error.kind(), DBError::Kind::canNotPrepareStatement);
        }
    }

    void aDeletedOrReplacedFileIsFollowed() {
        QTemporaryDir dir;
        const QString path = makeDatabase(dir.filePath("chat.db"));
        GenericDBFetcher<Item> fetcher(path);
        QCOMPARE(fetcher.executeQuery("SELECT id, name FROM item", mapItem).size(), 3);

        // Deleted: the open connection could go on reading the unlinked file.
        QVERIFY(QFile::remove(path));
        LogCapture log;
        for (int i = 0; i < 2; ++i) {
            try {
                fetcher.executeQuery("SELECT id, name FROM item", mapItem);
                QFAIL("read a deleted file");
            } catch (const DBError& error) {
                QCOMPARE(error.kind(), DBError::Kind::canNotOpenDB);
                QCOMPARE(error.message(), QStringLiteral("unable to open database file"));
            }
        }
        QCOMPARE(log.texts(kCategory).last(),
                 QStringLiteral("🚫 Unable to open database: unable to open database file"));
        QVERIFY(QDir(dir.path()).isEmpty());

        // Written anew: the new file is read.
        makeDatabase(path);
        {
            sqlite3* writer = openWriter(path);
            exec(writer, "INSERT INTO item (name) VALUES ('four')");
            sqlite3_close(writer);
        }
        QCOMPARE(fetcher.executeQuery("SELECT id, name FROM item", mapItem).size(), 4);

        // Another file moved over it, as a restore from a backup does.
        const QString restored = dir.filePath("restored.db");
        {
            sqlite3* writer = openWriter(restored);
            exec(writer, "CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT);"
                         "INSERT INTO item (name) VALUES ('restored');");
            sqlite3_close(writer);
        }
        QCOMPARE(std::rename(restored.toLocal8Bit().constData(), path.toLocal8Bit().constData()), 0);
        QCOMPARE(names(fetcher.executeQuery("SELECT id, name FROM item", mapItem)), QStringList{"restored"});
    }

    // A FIFO where the database (or its journal) is expected: opening it would wait for
    // a writer for good. The query fails at once, and once a regular file is back it is read.
    void aFifoIsNeverOpened_data() {
        QTest::addColumn<bool>("readBefore");
        QTest::addColumn<QString>("fifo");      // the name it stands at
        QTest::addColumn<bool>("deletedFirst"); // the database was deleted before it came
        QTest::addColumn<DBError::Kind>("kind");
        QTest::addColumn<QString>("message");
        const QString notRegular = QStringLiteral("not a regular file");
        QTest::newRow("at the first open")
            << false << "chat.db" << true << DBError::Kind::canNotOpenDB << notRegular;
        QTest::newRow("moved over the database")
            << true << "chat.db" << false << DBError::Kind::canNotOpenDB << notRegular;
        QTest::newRow("after the database was deleted")
            << true << "chat.db" << true << DBError::Kind::canNotOpenDB << notRegular;
        // A journal that cannot be looked into may hold changes to roll back, which
        // only the messaging app may do.
        QTest::newRow("as the journal")
            << false << "chat.db-journal" << false << DBError::Kind::canNotPrepareStatement
            << QStringLiteral("attempt to write a readonly database");
    }
    void aFifoIsNeverOpened() {
        QFETCH(bool, readBefore);
        QFETCH(QString, fifo);
        QFETCH(bool, deletedFirst);
        QFETCH(DBError::Kind, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath("chat.db");
        const QString fifoPath = dir.filePath(fifo);
        makeDatabase(path);
        GenericDBFetcher<Item> fetcher(path);
        if (readBefore)
            QCOMPARE(fetcher.executeQuery("SELECT id, name FROM item", mapItem).size(), 3);
        if (deletedFirst && fifo == "chat.db")
            QVERIFY(QFile::remove(path));
        // Made beside it and moved in, as a replacement is.
        makeFifo(dir.filePath("fifo"));
        QCOMPARE(std::rename(dir.filePath("fifo").toUtf8().constData(), fifoPath.toUtf8().constData()), 0);

        struct Answer {
            QStringList names;
            std::optional<DBError> error;
        };
        const auto query = [&fetcher] {
            return QtConcurrent::run([&fetcher] {
                try {
                    return Answer{
                        names(fetcher.executeQuery("SELECT id, name FROM item ORDER BY id", mapItem)),
                        std::nullopt};
                } catch (const DBError& error) {
                    return Answer{{}, error};
                }
            });
        };
        QFuture<Answer> failing = query();
        const auto unblock = qScopeGuard([&] {
            releaseFifo(fifoPath);
            failing.waitForFinished();
        });
        QTRY_VERIFY_WITH_TIMEOUT(failing.isFinished(), 10000);
        const Answer answer = failing.result();
        QVERIFY2(answer.error, qPrintable(answer.names.join(',')));
        QCOMPARE(answer.error->kind(), kind);
        QCOMPARE(answer.error->message(), message);

        // A regular file is back: it is read.
        if (fifo == "chat.db") {
            makeDatabase(path + ".new", "DELETE", {"back"});
            QCOMPARE(std::rename((path + ".new").toUtf8().constData(), path.toUtf8().constData()), 0);
        } else {
            QVERIFY(QFile::remove(fifoPath));
        }
        QFuture<Answer> reading = query();
        QTRY_VERIFY_WITH_TIMEOUT(reading.isFinished(), 10000);
        if (const auto& error = reading.result().error)
            QFAIL(qPrintable(error->errorDescription()));
        const QStringList expected =
            fifo == "chat.db" ? QStringList{"back"} : QStringList{"one", "two", "three"};
        QCOMPARE(reading.result().names, expected);
    }

    // `cp other.db chat.db` while the reader has it open: the same file, new bytes. In
    // write-ahead-log mode nothing tells SQLite's page cache that the file changed (the
    // log and its index, left from the old file, did not).
    void aFileWrittenInPlaceIsReadAfresh_data() {
        QTest::addColumn<QByteArray>("journalMode");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("blobBytes");
        // Small enough that every page is still in the cache: the old rows would come back.
        QTest::newRow("write-ahead log") << QByteArray("WAL") << 3 << 0;
        // Larger than the page cache: the old pages it holds meet new ones.
        QTest::newRow("write-ahead log, larger than the cache") << QByteArray("WAL") << 3000 << 2000;
        QTest::newRow("rollback journal") << QByteArray("DELETE") << 3 << 0;
    }
    void aFileWrittenInPlaceIsReadAfresh() {
        QFETCH(QByteArray, journalMode);
        QFETCH(int, rows);
        QFETCH(int, blobBytes);
        QTemporaryDir dir;
        QStringList before, after;
        for (int i = 0; i < rows; ++i) {
            before.append(QStringLiteral("old%1").arg(i));
            if (i % 2 == 0)
                after.append(QStringLiteral("new%1").arg(i));
        }
        const QString path = makeDatabase(dir.filePath("chat.db"), journalMode, before, blobBytes);
        const QByteArray replacement =
            fileContents(makeDatabase(dir.filePath("other.db"), journalMode, after, blobBytes));
        GenericDBFetcher<Item> fetcher(path);
        QCOMPARE(names(fetcher.executeQuery("SELECT id, name FROM item ORDER BY id", mapItem)), before);
        const ino_t file = inode(path);
        const bool logMode = journalMode == "WAL";
        QCOMPARE(QFile::exists(path + "-wal"), logMode);
        QCOMPARE(QFile::exists(path + "-shm"), logMode);

        overwriteInPlace(path, replacement);
        QCOMPARE(inode(path), file);
        try {
            QCOMPARE(names(fetcher.executeQuery("SELECT id, name FROM item ORDER BY id", mapItem)), after);
        } catch (const DBError& error) {
            QFAIL(qPrintable(error.errorDescription()));
        }
        QCOMPARE(QFile::exists(path + "-wal"), logMode);
        QCOMPARE(fileContents(path), replacement); // read, never written
    }

    void badFiles_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("message");
        QTest::newRow("not sqlite") << QByteArray("this is not a database, just some text\n").repeated(200)
                                    << QStringLiteral("file is not a database");
        // An empty file is an empty database, without the table asked for.
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("no such table: item");
    }
    void badFiles() {
        QFETCH(QByteArray, contents);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QFile file(dir.filePath("bad.db"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        GenericDBFetcher<Item> fetcher(file.fileName());
        try {
            fetcher.executeQuery("SELECT id, name FROM item", mapItem);
            QFAIL("no error");
        } catch (const DBError& error) {
            QCOMPARE(error.kind(), DBError::Kind::canNotPrepareStatement);
            QCOMPARE(error.message(), message);
        }
        QCOMPARE(file.size(), contents.size());
    }

    void damagedPagesFailTheQuery() {
        QTemporaryDir dir;
        const QString path = dir.filePath("big.db");
        {
            sqlite3* db = openWriter(path);
            exec(db, "PRAGMA page_size=512; CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                     "INSERT INTO item (name) SELECT hex(randomblob(40)) FROM n;");
            sqlite3_close(db);
        }
        // Overwrite a stretch of leaf pages in the middle of the table with garbage.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        file.seek((size / 2 / 512) * 512);
        file.write(QByteArray(512 * 8, char(0xff)));
        file.close();
        GenericDBFetcher<Item> fetcher(path);
        LogCapture log;
        int mapped = 0;
        try {
            fetcher.executeQuery("SELECT id, name FROM item ORDER BY id", [&mapped](sqlite3_stmt* row) {
                ++mapped;
                return mapItem(row);
            });
            QFAIL("the rows before the damage were taken for the whole table");
        } catch (const DBError& error) {
            QCOMPARE(error.kind(), DBError::Kind::canNotStepStatement);
            QCOMPARE(error.message(), QStringLiteral("database disk image is malformed"));
            QCOMPARE(error.errorDescription(),
                     QStringLiteral("Can not step statement: database disk image is malformed"));
            // Nobody touched it: reading it again would not help.
            QVERIFY(!error.fileChanged());
        }
        QVERIFY(mapped > 0); // it did fail part-way
        const auto entries = log.entries(kCategory);
        QCOMPARE(entries.last().level, LogLevel::Error);
        QCOMPARE(entries.last().text,
                 QStringLiteral("🚫 Error stepping statement. database disk image is malformed"));
        QCOMPARE(entries.last().redactedText, QStringLiteral("🚫 Error stepping statement. <private>"));
    }

    void lockedDatabaseFailsAfterTheBusyTimeout_data() {
        QTest::addColumn<bool>("readBefore");
        QTest::addColumn<DBError::Kind>("kind");
        // A new connection must read the schema while preparing; one that has read it
        // meets the lock at its first step.
        QTest::newRow("first query") << false << DBError::Kind::canNotPrepareStatement;
        QTest::newRow("later query") << true << DBError::Kind::canNotStepStatement;
    }
    void lockedDatabaseFailsAfterTheBusyTimeout() {
        QFETCH(bool, readBefore);
        QFETCH(DBError::Kind, kind);
        QTemporaryDir dir;
        const QString path = makeDatabase(dir.filePath("a.db"));
        GenericDBFetcher<Item> fetcher(path, kShortBusyTimeout);
        if (readBefore)
            QCOMPARE(fetcher.executeQuery("SELECT id, name FROM item", mapItem).size(), 3);
        sqlite3* writer = openWriter(path);
        exec(writer, "BEGIN EXCLUSIVE; INSERT INTO item (name) VALUES ('four');");
        try {
            fetcher.executeQuery("SELECT id, name FROM item", mapItem);
            QFAIL("no error");
        } catch (const DBError& error) {
            QCOMPARE(error.kind(), kind);
            QCOMPARE(error.message(), QStringLiteral("database is locked"));
            QVERIFY(!error.fileChanged());
        }
        exec(writer, "COMMIT");
        sqlite3_close(writer);
        // Once the writer is done, the same connection reads its row.
        QCOMPARE(fetcher.executeQuery("SELECT id, name FROM item", mapItem).size(), 4);
    }

    void aShortWriteIsWaitedFor() {
        QTemporaryDir dir;
        const QString path = makeDatabase(dir.filePath("a.db"));
        SQLiteFileHooks hooks;
        std::atomic<bool> refused = false;
        hooks.afterLock = [&](const QString& file, int result) {
            if (file == path && result == SQLITE_BUSY)
                refused = true;
        };
        sqlite3* writer = openWriter(path);
        exec(writer, "BEGIN EXCLUSIVE; INSERT INTO item (name) VALUES ('four');");
        // The default timeout, as the application has it.
        GenericDBFetcher<Item> fetcher(path);
        QFuture<QStringList> query = QtConcurrent::run([&fetcher] {
            try {
                return names(fetcher.executeQuery("SELECT id, name FROM item ORDER BY id", mapItem));
            } catch (const DBError& error) {
                // Answered as a list, so that a reader that did not wait fails the comparison below.
                return QStringList{error.errorDescription()};
            }
        });
        // Should the test stop early, the query must end before the fetcher goes.
        const auto waitForQuery = qScopeGuard([&] { query.waitForFinished(); });
        // The reader has met the lock and is waiting; the writer commits meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(refused, 10000);
        exec(writer, "COMMIT");
        sqlite3_close(writer);
        QCOMPARE(query.result(), (QStringList{"one", "two", "three", "four"}));
    }

    void racingFirstQueriesOpenOneConnection() {
        QTemporaryDir dir;
        GenericDBFetcher<Item> fetcher(makeDatabase(dir.filePath("a.db")));
        LogCapture log;
        QList<QFuture<qsizetype>> futures;
        for (int i = 0; i < 16; ++i)
            futures.append(QtConcurrent::run(
                [&fetcher] { return fetcher.executeQuery("SELECT id, name FROM item", mapItem).size(); }));
        for (auto& future : futures)
            QCOMPARE(future.result(), qsizetype(3));
        QCOMPARE(log.texts(kCategory).count("✅ Database opened successfully."), 1);
    }

    void unusedInstanceLogsNothing() {
        LogCapture log;
        { GenericDBFetcher<Item> fetcher(QStringLiteral("/nonexistent/x.db")); }
        QVERIFY(log.entries().isEmpty());
    }
};

VELK_TEST_MAIN(GenericDBFetcherTest)
#include "tst_genericdbfetcher.moc"
