#include "console.h"
#include "genericdbfetcher.h"
#include "logger.h"
#include "testsupport.h"

#include <QFile>
#include <QtConcurrent>

#include <sqlite3.h>

namespace {

const QString kCategory = QStringLiteral("GenericDBFetcher");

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
            QCOMPARE(log.texts(kCategory), (QStringList{"✅ Database opened successfully.", "✅ Retrieved 3 results.",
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
        QVERIFY(fetcher.executeQuery("SELECT id, name FROM item",
                                     [](sqlite3_stmt* s) -> std::optional<Item> {
                                         if (sqlite3_column_int64(s, 0) == 2)
                                             return mapItem(s);
                                         return std::nullopt;
                                     })
                    .size() == 1);
        // Declined rows are not counted.
        QCOMPARE(log.texts(kCategory), (QStringList{"✅ Database opened successfully.", "✅ Retrieved 0 results.", "✅ SQL statement finalized.",
                                                    "✅ Retrieved 1 results.", "✅ SQL statement finalized."}));
    }

    void onlyTheFirstStatementRuns() {
        QTemporaryDir dir;
        GenericDBFetcher<Item> fetcher(makeDatabase(dir.filePath("a.db")));
        const auto items = fetcher.executeQuery("SELECT id, name FROM item WHERE id = 1; DELETE FROM item;", mapItem);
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
            QCOMPARE(error.errorDescription(), QStringLiteral("Can not prepare statement: near \"SELEC\": syntax error"));
        }
        const auto entries = log.entries(kCategory);
        QCOMPARE(entries.last().level, LogLevel::Error);
        QCOMPARE(entries.last().text, QStringLiteral("🚫 Error preparing statement. near \"SELEC\": syntax error"));
        QCOMPARE(entries.last().redactedText, QStringLiteral("🚫 Error preparing statement. <private>"));
    }

    void missingFileInWritableFolderIsCreatedEmpty() {
        QTemporaryDir dir;
        const QString path = dir.filePath("new.db");
        GenericDBFetcher<Item> fetcher(path);
        QVERIFY_THROWS_EXCEPTION(DBError, fetcher.executeQuery("SELECT id, name FROM item", mapItem));
        QVERIFY(QFile::exists(path));
        try {
            fetcher.executeQuery("SELECT id, name FROM item", mapItem);
        } catch (const DBError& error) {
            QCOMPARE(error.kind(), DBError::Kind::canNotPrepareStatement);
            QCOMPARE(error.message(), QStringLiteral("no such table: item"));
        }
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
            QCOMPARE(error.errorDescription(), QStringLiteral("Can not open database: unable to open database file"));
        }
        QCOMPARE(log.texts(kCategory), QStringList{"🚫 Unable to open database: unable to open database file"});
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

    void badFiles_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("not sqlite") << QByteArray("this is not a database, just some text\n").repeated(200);
        QTest::newRow("empty file") << QByteArray();
    }
    void badFiles() {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        QFile file(dir.filePath("bad.db"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        GenericDBFetcher<Item> fetcher(file.fileName());
        try {
            const auto items = fetcher.executeQuery("SELECT id, name FROM item", mapItem);
            QVERIFY(items.isEmpty());
        } catch (const DBError& error) {
            QVERIFY(!error.message().isEmpty());
        }
    }

    void truncatedDatabaseKeepsRowsBeforeTheDamage() {
        QTemporaryDir dir;
        const QString path = dir.filePath("big.db");
        {
            sqlite3* db = nullptr;
            sqlite3_open(path.toUtf8().constData(), &db);
            sqlite3_exec(db, "PRAGMA page_size=512; CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT);", nullptr,
                         nullptr, nullptr);
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            for (int i = 0; i < 2000; ++i)
                sqlite3_exec(db, "INSERT INTO item (name) VALUES (hex(randomblob(40)))", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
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
        // A step error ends the loop quietly; the earlier rows are the result.
        const auto items = fetcher.executeQuery("SELECT id, name FROM item ORDER BY id", mapItem);
        QVERIFY(items.size() > 0);
        QVERIFY(items.size() < 2000);
    }

    void lockedDatabaseDoesNotHang() {
        QTemporaryDir dir;
        const QString path = makeDatabase(dir.filePath("a.db"));
        sqlite3* writer = nullptr;
        sqlite3_open(path.toUtf8().constData(), &writer);
        sqlite3_exec(writer, "BEGIN EXCLUSIVE; INSERT INTO item (name) VALUES ('four');", nullptr, nullptr, nullptr);
        GenericDBFetcher<Item> fetcher(path);
        try {
            const auto items = fetcher.executeQuery("SELECT id, name FROM item", mapItem);
            QVERIFY(items.isEmpty()); // the first step answers SQLITE_BUSY
        } catch (const DBError&) {
        }
        sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(writer);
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
