/*
 * Exercises the message reader against SQLite chat databases built on the fly. A builder writes
 * conversations into a file, a raw sqlite3 connection sometimes edits rows or holds a lock, and a
 * fetcher wrapped around a MessagesExtractor reads them back under a clock pinned to kNow. The
 * tests pin the exact SQL texts and their locale-free number splicing, the nanosecond date
 * conversion, and the rules that pick unanswered messages. They also cover per-row decoding of
 * nullable columns and bodies, the error kinds for broken, locked or shrinking files, link
 * opening, a default fetcher and the live dependency.
 */
#include "chatdbbuilder.h"
#include "console.h"
#include "issuereporting.h"
#include "keyedarchivewriter.h"
#include "logger.h"
#include "messagesextractor.h"
#include "sqlitefilehooks.h"
#include "testsupport.h"
#include "typedstreamwriter.h"
#include "unimplemented.h"
#include "workspace.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

#include <atomic>

using namespace std::chrono_literals;

namespace {

// Seconds in one day. Dates here are seconds since a reference date, so a day count times kDay
// gives an offset; for example, -3 days is -259200 seconds.
constexpr double kDay = 24 * 60 * 60;
// Fixed 'now' for every test: 750000000 seconds after the reference date, which the queries splice
// as 7.5e+17 once it is scaled to nanoseconds.
const Date kNow(750000000.0);

// Fractions and negatives work: daysFromNow(-0.5) is 43200 seconds before kNow, and daysFromNow(2)
// lies in the future.
Date daysFromNow(double days) {
    return kNow.addingTimeInterval(days * kDay);
}

// Reduces results to their decoded bodies so a test compares only text and order. The order kept
// is the fetcher's own; nothing is sorted here.
QStringList texts(const QList<Message>& messages) {
    QStringList result;
    for (const Message& message : messages)
        result.append(message.attributedBody);
    return result;
}

// A test that holds a lock waits this long for the reader to give up.
constexpr auto kShortBusyTimeout = 200ms;

// Builds a new extractor, and so a new connection, on each call. The short busy timeout keeps the
// lock test from waiting long before it gets 'database is locked'.
MessagesFetcher readerOf(const QString& path) {
    return MessagesExtractor::fetcher(std::make_shared<MessagesExtractor>(path, kShortBusyTimeout));
}

// Reads a sample body from the folder given at build time. A missing file stops the whole run
// through qFatal rather than failing a single data row.
QByteArray sample(const QString& relative) {
    QFile file(QStringLiteral(VELK_ARCHIVE_SAMPLES "/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing sample %s", qPrintable(relative));
    return file.readAll();
}

// Conversations that show each rule of the unanswered-messages selection. Texts
// name the case; those starting with "keep" are waiting for an answer.
void buildSelectionDatabase(const QString& path) {
    using namespace ChatDB;
    // Only the three messages after my answer at -10 days are candidates; the message before that
    // answer counts as answered.
    Builder db(path);
    db.add({.participants = {"+15550000001"},
            .messages = {them(daysFromNow(-20), "answered long ago"), me(daysFromNow(-10), "my answer"),
                         them(daysFromNow(-4), "keep: older than three days"),
                         them(daysFromNow(-2), "keep: two days old"),
                         them(daysFromNow(-1), "keep: one day old")}});
    db.add({.participants = {"+15550000002"},
            .messages = {them(daysFromNow(-2), "user wrote last"), me(daysFromNow(-1), "my reply")}});
    // My only message is 400 days old, and the expectations leave this conversation out at every
    // day count.
    db.add({.participants = {"+15550000003"},
            .messages = {me(daysFromNow(-400), "a year and more ago"),
                         them(daysFromNow(-1), "user silent a year")}});
    // With no message of mine, the conversation is not selected even though theirs is recent.
    db.add({.participants = {"+15550000004"}, .messages = {them(daysFromNow(-1), "user never wrote")}});
    db.add({.participants = {"+15550000005"},
            .messages = {me(daysFromNow(-2), "only me"), me(daysFromNow(-1), "only me again")}});
    // Two participants make a group, which is left out although the last message is theirs.
    db.add({.participants = {"+15550000006", "someone@example.com"},
            .messages = {me(daysFromNow(-3), "to the group"), them(daysFromNow(-1), "group reply", 1)}});
    // The chat identifier holds 'chat' in mixed case, and the expectations leave this conversation
    // out.
    db.add({.participants = {"+15550000007"},
            .chatIdentifier = QStringLiteral("family-ChAt-room"),
            .messages = {me(daysFromNow(-3), "hi"), them(daysFromNow(-1), "identifier with chat")}});
    // A NULL display name leaves the conversation out, while the set name in the next conversation
    // is kept.
    db.add({.participants = {"+15550000008"},
            .displayName = std::nullopt,
            .messages = {me(daysFromNow(-3), "hi"), them(daysFromNow(-1), "NULL display name")}});
    db.add({.participants = {"+15550000009"},
            .displayName = QStringLiteral("Mum"),
            .messages = {me(daysFromNow(-3), "hi"), them(daysFromNow(-1), "keep: named conversation")}});
    // A reply at the same instant as my last message counts as answered; only the later one is
    // kept.
    db.add({.participants = {"+15550000010"},
            .messages = {me(daysFromNow(-2), "tie"), them(daysFromNow(-2), "same instant as my last"),
                         them(daysFromNow(-1.5), "keep: after the tie")}});
    // With days = 3 the cut-off is exactly -3 days and this message is kept, so the lower bound is
    // inclusive.
    db.add({.participants = {"+15550000011"},
            .messages = {me(daysFromNow(-5), "hi"), them(daysFromNow(-3), "keep: exactly at the cut-off")}});
    // Messages at kNow and after it are kept. The future one at +2 days is the only message left
    // when days = -1.
    db.add({.participants = {"+15550000012"},
            .messages = {me(daysFromNow(-1), "hi"), them(kNow, "keep: written now"),
                         them(daysFromNow(2), "keep: dated in the future")}});
    // Both messages are more than a year before kNow, so even the 365-day case skips this
    // conversation.
    db.add({.participants = {"+15550000013"},
            .messages = {me(daysFromNow(-390), "long ago"), them(daysFromNow(-380), "older than the year")}});
    // Its body is replaced by a keyed archive below.
    db.add({.participants = {"user@example.com"},
            .messages = {me(daysFromNow(-3), "hi"), them(daysFromNow(-0.5), "keep: keyed archive body")}});
}

} // namespace

// Each slot builds its own database in a QTemporaryDir and pins the clock where it needs to. The
// live-value slot has to run last.
class MessagesExtractorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The clock is pinned because readUnrepliedQuery derives its cut-off from now: (750000000 -
    // 365 × 86400) × 1e9 = 7.18464e+17, as the contains check expects. The window ends at kNow ×
    // 1e9 = 7.5e+17 and starts at distantPast scaled the same way. Length and SHA-256 pin the
    // whole text, so any edit to either query must update both numbers here.
    void queryTextsAreExact() {
        ScopedClock clock(kNow);
        // Digests of the exact texts, with numbers spliced in exponent form.
        const QString window = MessagesExtractor::windowQuery(Date::distantPast(), kNow);
        QCOMPARE(window.size(), 485);
        QVERIFY(window.endsWith(" -6.31140768e+19 AND message.date < 7.5e+17\nORDER BY message.date DESC;"));
        QCOMPARE(QCryptographicHash::hash(window.toUtf8(), QCryptographicHash::Sha256).toHex(),
                 QByteArray("602256ca1ebd03fdd6b31349fe25068e1db515dc5d20785aa7ec533843f2930c"));
        const QString unanswered = MessagesExtractor::readUnrepliedQuery(365);
        QCOMPARE(unanswered.size(), 1751);
        QVERIFY(unanswered.contains("message.date >= 7.18464e+17\n    GROUP BY"));
        QCOMPARE(QCryptographicHash::hash(unanswered.toUtf8(), QCryptographicHash::Sha256).toHex(),
                 QByteArray("5f3460245fa2735ee6dbe5d51c59e5e2ba8d49681cf5324b82ee0c9f90666f18"));
    }

    // The default locale is restored before the check, so a failing QVERIFY, which returns at
    // once, cannot leave German formatting active for later tests. Date(0.25) and Date(1.5) must
    // come out as 250000000.0 and 1500000000.0 with a dot.
    void numbersIgnoreTheLocale() {
        // A default locale with a decimal comma must not reach the spliced numbers.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString window = MessagesExtractor::windowQuery(Date(0.25), Date(1.5));
        QLocale::setDefault(QLocale::c());
        QVERIFY(window.contains(">= 250000000.0 AND message.date < 1500000000.0\n"));
    }

    // Database dates are nanoseconds: 750000000500000000 is 750000000.5 seconds and -1000000000 is
    // -1 second. sqlNumber goes the other way. It keeps a trailing '.0' on small whole values and
    // switches to exponent form for large ones, as 7.5e+17 shows.
    void dateConversions() {
        QCOMPARE(MessagesExtractor::date(0), Date(0));
        QCOMPARE(MessagesExtractor::date(750000000500000000), Date(750000000.5));
        QCOMPARE(MessagesExtractor::date(-1000000000), Date(-1));
        QCOMPARE(MessagesExtractor::sqlNumber(Date(0)), std::string("0.0"));
        QCOMPARE(MessagesExtractor::sqlNumber(Date(0.1)), std::string("100000000.0"));
        QCOMPARE(MessagesExtractor::sqlNumber(kNow), std::string("7.5e+17"));
    }

    // Rows differ only in the day count. Each list is in ascending date order, which is the order
    // the fetcher must return.
    void selection_data() {
        QTest::addColumn<qint64>("days");
        QTest::addColumn<QStringList>("expected");
        const QStringList withinThreeDays = {"keep: exactly at the cut-off",
                                             "keep: two days old",
                                             "keep: after the tie",
                                             "keep: one day old",
                                             "keep: named conversation",
                                             "keep: keyed archive body",
                                             "keep: written now",
                                             "keep: dated in the future"};
        QTest::newRow("three days") << qint64(3) << withinThreeDays;
        QStringList year = withinThreeDays;
        year.prepend("keep: older than three days");
        QTest::newRow("a year") << qint64(365) << year;
        // 400 gives the same list as 365, so the look-back is capped at a year.
        QTest::newRow("more than a year is a year") << qint64(400) << year;
        // With zero days the cut-off is kNow itself, so only 'written now' and the future message
        // remain. With -1 the cut-off moves a day ahead, and only the message at +2 days passes.
        QTest::newRow("zero days") << qint64(0)
                                   << QStringList{"keep: written now", "keep: dated in the future"};
        QTest::newRow("negative days") << qint64(-1) << QStringList{"keep: dated in the future"};
    }
    // The database is built, then edited by hand, and only then read under the pinned clock.
    void selection() {
        QFETCH(qint64, days);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("chat.db");
        buildSelectionDatabase(path);
        {
            // One body as a keyed archive, one as plain UTF-8.
            sqlite3* db = nullptr;
            // A separate raw connection edits two bodies after the builder has closed. It is
            // closed again before the reader opens the file.
            sqlite3_open(path.toUtf8().constData(), &db);
            const QByteArray keyed = KeyedArchiveWriter::attributedString("keep: keyed archive body");
            sqlite3_stmt* update = nullptr;
            sqlite3_prepare_v2(
                db, "UPDATE message SET attributedBody = ? WHERE text = 'keep: keyed archive body'", -1,
                &update, nullptr);
            // SQLITE_STATIC is enough because keyed outlives the step that reads the bound bytes.
            sqlite3_bind_blob(update, 1, keyed.constData(), int(keyed.size()), SQLITE_STATIC);
            QCOMPARE(sqlite3_step(update), SQLITE_DONE);
            sqlite3_finalize(update);
            // This body is the text's own UTF-8 bytes, so decoding must fall back to UTF-8 for it.
            sqlite3_exec(
                db,
                "UPDATE message SET attributedBody = CAST(text AS BLOB) WHERE text = 'keep: two days old'",
                nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        ScopedClock clock(kNow);
        const QList<Message> messages = TestSupport::await(readerOf(path).fetchReadUnreplied(days));
        QCOMPARE(texts(messages), expected);
        // Whatever the day count, every selected row is someone else's message in a named
        // conversation.
        for (const Message& message : messages) {
            QVERIFY(!message.isSent);
            QVERIFY(message.displayName.has_value());
        }
    }

    // One read reply after my question. Each field the reader fills is checked against what the
    // builder stored.
    void recordsCarryTheRowsFields() {
        QTemporaryDir dir;
        const QString path = dir.filePath("chat.db");
        ChatDB::Added added;
        {
            ChatDB::Builder db(path);
            ChatDB::Message answer = ChatDB::them(daysFromNow(-1), "read reply");
            answer.dateRead = daysFromNow(-0.5);
            answer.associatedMessageType = 2000;
            added = db.add({.participants = {"+15550000001"},
                            .displayName = QStringLiteral("Ann"),
                            .messages = {ChatDB::me(daysFromNow(-2), "question"), answer}});
        }
        ScopedClock clock(kNow);
        const QList<Message> messages = TestSupport::await(readerOf(path).fetchReadUnreplied(3));
        QCOMPARE(messages.size(), 1);
        const Message& m = messages.first();
        // messageIDs follows the order of messages, so index 1 is the reply.
        QCOMPARE(m.id, added.messageIDs[1]);
        QCOMPARE(m.attributedBody, QStringLiteral("read reply"));
        QCOMPARE(m.date, daysFromNow(-1));
        // date_read becomes seenDate, here half a day before kNow.
        QCOMPARE(m.seenDate, std::optional<Date>(daysFromNow(-0.5)));
        // In a one-to-one chat, the sender handle and the chat identifier are the same
        // participant.
        QCOMPARE(m.sender, QStringLiteral("+15550000001"));
        QCOMPARE(m.chatIdentifier, QStringLiteral("+15550000001"));
        QCOMPARE(m.displayName, std::optional<QString>(QStringLiteral("Ann")));
        QCOMPARE(m.associatedMessageType, 2000);
        QVERIFY(m.handleID > 0);
        QVERIFY(!m.isSent);
    }

    // Each SELECT fakes one result row in the reader's column order, so message() is tested
    // without any table. The check string joins the decoded fields with '|', with '-' for an
    // absent display name or seen date. A body alone is enough: NULL numbers become 0, a NULL
    // handle or chat identifier becomes Unknown, and a NULL display name or date_read stays
    // absent.
    void rowDecoding_data() {
        QTest::addColumn<QString>("select");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("check");
        // Columns: ROWID, body, handle_id, date, handle.id, chat_identifier, display_name,
        // is_from_me, date_read, associated_message_type.
        QTest::newRow("all NULL but the body")
            << "SELECT 7, CAST('hello' AS BLOB), NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL" << true
            << "7|hello|0|0|Unknown|Unknown|-|false|-|0";
        // is_from_me = 2 reads as false, so only 1 marks a sent message. A date_read of 0 gives no
        // seen date, 1500000000000000000 nanoseconds is 1500000000 seconds, and an empty display
        // name stays empty rather than absent.
        QTest::newRow("is_from_me 2 and date_read 0")
            << "SELECT 8, CAST('x' AS BLOB), 3, 1500000000000000000, 'a@b.c', 'a@b.c', '', 2, 0, 1000" << true
            << "8|x|3|1500000000|a@b.c|a@b.c||false|-|1000";
        // Negative dates convert too: -2000000000 is -2 seconds, and a date_read of 2500000000 is
        // 2.5 seconds.
        QTest::newRow("is_from_me 1 and a read date")
            << "SELECT 9, CAST('y' AS BLOB), 3, -2000000000, 'h', 'c', 'Team', 1, 2500000000, 0" << true
            << "9|y|3|-2|h|c|Team|true|2.5|0";
        // The remaining rows are dropped: no body, zero bytes, an archive whose text is empty, and
        // bytes that are neither an archive nor valid UTF-8.
        QTest::newRow("NULL body") << "SELECT 1, NULL, 1, 1, 'h', 'c', '', 0, 0, 0" << false << "";
        QTest::newRow("empty body") << "SELECT 1, X'', 1, 1, 'h', 'c', '', 0, 0, 0" << false << "";
        QTest::newRow("archive of an empty text")
            << QStringLiteral("SELECT 1, X'%1', 1, 1, 'h', 'c', '', 0, 0, 0")
                   .arg(QString::fromLatin1(TypedStreamWriter::attributedString(QString()).toHex()))
            << false << "";
        QTest::newRow("invalid UTF-8 that is no archive")
            << "SELECT 1, X'C328FF', 1, 1, 'h', 'c', '', 0, 0, 0" << false << "";
    }
    // The row is decoded before finalize because column values belong to the statement. When the
    // row is dropped, only has_value is compared.
    void rowDecoding() {
        QFETCH(QString, select);
        QFETCH(bool, kept);
        QFETCH(QString, check);
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        sqlite3_stmt* statement = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, select.toUtf8().constData(), -1, &statement, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_step(statement), SQLITE_ROW);
        const std::optional<Message> m = MessagesExtractor::message(statement);
        sqlite3_finalize(statement);
        sqlite3_close(db);
        QCOMPARE(m.has_value(), kept);
        if (!m)
            return;
        const QString seen =
            m->seenDate ? QString::number(m->seenDate->timeIntervalSinceReferenceDate()) : "-";
        // The date uses 17 significant digits so 1500000000 prints in full; QString::number's
        // default precision of 6 would give 1.5e+09.
        const QStringList fields = {QString::number(m->id),
                                    m->attributedBody,
                                    QString::number(m->handleID),
                                    QString::number(m->date.timeIntervalSinceReferenceDate(), 'g', 17),
                                    m->sender,
                                    m->chatIdentifier,
                                    m->displayName.value_or("-"),
                                    m->isSent ? "true" : "false",
                                    seen,
                                    QString::number(m->associatedMessageType)};
        QCOMPARE(fields.join('|'), check);
    }

    void windowFetches() {
        QTemporaryDir dir;
        const QString path = dir.filePath("chat.db");
        {
            using namespace ChatDB;
            Builder db(path);
            // The first message is about a century before the reference date. It is a negative
            // interval that the distantPast lower bound still includes.
            db.add({.participants = {"+15550000001"},
                    .messages = {them(Date(-100 * 365 * kDay), "before 2001"),
                                 me(daysFromNow(-30), "a month ago"), them(daysFromNow(-10), "ten days ago"),
                                 them(daysFromNow(-1), "yesterday"), them(daysFromNow(1), "tomorrow")}});
            // Group and named conversations count too: the window reads every message.
            db.add({.participants = {"+15550000002", "+15550000003"},
                    .displayName = std::nullopt,
                    .messages = {them(daysFromNow(-5), "in a group", 1)}});
        }
        ScopedClock clock(kNow);
        const MessagesFetcher reader = readerOf(path);
        // Newest first. 'tomorrow' is missing because fetchAll ends at now.
        QCOMPARE(texts(TestSupport::await(reader.fetchAll())),
                 (QStringList{"yesterday", "in a group", "ten days ago", "a month ago", "before 2001"}));
        // fetchNew includes its start: the message at exactly -10 days is returned.
        QCOMPARE(texts(TestSupport::await(reader.fetchNew(daysFromNow(-10)))),
                 (QStringList{"yesterday", "in a group", "ten days ago"}));
        // [from, to): the lower bound is inside, the upper outside.
        QCOMPARE(texts(TestSupport::await(reader.fetchFrom(daysFromNow(-30), daysFromNow(-1)))),
                 (QStringList{"in a group", "ten days ago", "a month ago"}));
        // Reversed bounds give an empty list, not an error.
        QVERIFY(TestSupport::await(reader.fetchFrom(daysFromNow(1), daysFromNow(-30))).isEmpty());
    }

    // Each case checks both the error kind and SQLite's own message text.
    void databaseErrors() {
        QTemporaryDir dir;
        // The clock is pinned inside the lambda, so each case builds its query against kNow.
        auto expectError = [](const QString& path, DBError::Kind kind, const QString& message) {
            ScopedClock clock(kNow);
            try {
                TestSupport::await(readerOf(path).fetchReadUnreplied(3));
                QFAIL("no error");
            } catch (const DBError& error) {
                QCOMPARE(error.kind(), kind);
                QCOMPARE(error.message(), message);
            }
        };
        // A database of an older layout, without a column the reader selects.
        const QString old = dir.filePath("old.db");
        {
            ChatDB::Builder db(old);
            // Dropping the column makes prepare fail with SQLite's 'no such column'.
            db.exec("ALTER TABLE message DROP COLUMN associated_message_type");
        }
        expectError(old, DBError::Kind::canNotPrepareStatement,
                    QStringLiteral("no such column: message.associated_message_type"));

        const QString corrupt = dir.filePath("corrupt.db");
        {
            QFile file(corrupt);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 8192 bytes of one repeated letter carry no SQLite header.
            file.write(QByteArray(8192, 'x'));
        }
        expectError(corrupt, DBError::Kind::canNotPrepareStatement, QStringLiteral("file is not a database"));
        QCOMPARE(QFile(corrupt).size(), 8192); // nothing written over it

        const QString locked = dir.filePath("locked.db");
        ChatDB::Builder(locked).add({.participants = {"+1"}, .messages = {ChatDB::them(kNow, "x")}});
        sqlite3* holder = nullptr;
        sqlite3_open(locked.toUtf8().constData(), &holder);
        // The exclusive transaction stays open through the whole expectError call, so the reader
        // waits kShortBusyTimeout and then fails. It is committed and closed only after the check.
        QCOMPARE(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr,
                              nullptr),
                 SQLITE_OK);
        expectError(locked, DBError::Kind::canNotPrepareStatement, QStringLiteral("database is locked"));
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(holder);

        // No such folder: the open fails, and every later fetch fails at prepare.
        const QString missing = dir.filePath("no-folder/chat.db");
        const MessagesFetcher reader = readerOf(missing);
        // The first fetch is only checked to throw. The second, on the same fetcher, must report
        // canNotPrepareStatement.
        QVERIFY_THROWS_EXCEPTION(DBError, TestSupport::await(reader.fetchAll()));
        try {
            TestSupport::await(reader.fetchAll());
            QFAIL("no error");
        } catch (const DBError& error) {
            QCOMPARE(error.kind(), DBError::Kind::canNotPrepareStatement);
        }
    }

    // 200 conversations of 22 messages each make a file large enough that the query reads past its
    // halfway offset.
    void aDatabaseThatShrinksUnderAFetchFailsIt() {
        QTemporaryDir dir;
        const QString path = dir.filePath("chat.db");
        {
            // Enough history that the query reads all over the file.
            ChatDB::Builder db(path);
            db.begin();
            for (int c = 0; c < 200; ++c) {
                ChatDB::Conversation conversation{
                    .participants = {QStringLiteral("+1555%1").arg(c, 7, 10, QChar('0'))}};
                for (int m = 0; m < 20; ++m)
                    conversation.messages.append(
                        ChatDB::them(daysFromNow(-300 + m), QStringLiteral("old %1").arg(m)));
                conversation.messages.append(ChatDB::me(daysFromNow(-2), "question"));
                conversation.messages.append(ChatDB::them(daysFromNow(-1), "answer"));
                db.add(conversation);
            }
            db.commit();
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        file.close();
        const qint64 half = whole.size() / 2;

        SQLiteFileHooks hooks;
        std::atomic<bool> shrunk = false;
        // A copy written over the file in place: at first it is shorter than it was.
        hooks.beforeRead = [&](const QString& file, qint64 offset) {
            // exchange(true) truncates only on the first read past half, so the file is cut once.
            // The flag is atomic because it is set from inside SQLite's file reads and read again
            // after the fetch.
            if (file == path && offset >= half && !shrunk.exchange(true))
                QFile::resize(path, half);
        };
        ScopedClock clock(kNow);
        const MessagesFetcher reader = readerOf(path);
        try {
            TestSupport::await(reader.fetchReadUnreplied(3));
            QFAIL("the rows before the end of the file were taken for all");
        } catch (const DBError& error) {
            // Failing at step means the rows read before the cut are not handed back as a full
            // result.
            QCOMPARE(error.kind(), DBError::Kind::canNotStepStatement);
            QCOMPARE(error.message(), QStringLiteral("database disk image is malformed"));
            // It says why, so that a caller can read the file again once it has settled.
            QVERIFY(error.fileChanged());
        }
        // Confirms that the hook fired, so the error came from the shrink.
        QVERIFY(shrunk);

        // Then the copy is complete, and the next fetch reads it whole.
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Writing the saved bytes back restores the full length. The same fetcher then gets all
        // 200 'answer' rows, one per conversation, each a day old and after my question.
        QCOMPARE(file.write(whole), whole.size());
        file.close();
        QCOMPARE(TestSupport::await(reader.fetchReadUnreplied(3)).size(), 200);
    }

    // Eight fetches are started before any is awaited, alternating the unanswered query (even
    // indices) and fetchAll (odd). The nine unanswered texts match the year list of the selection
    // test, and each later task must equal the first result of its kind.
    void overlappingFetchesShareOneConnection() {
        QTemporaryDir dir;
        const QString path = dir.filePath("chat.db");
        buildSelectionDatabase(path);
        ScopedClock clock(kNow);
        const MessagesFetcher reader = readerOf(path);
        std::vector<QCoro::Task<QList<Message>>> tasks;
        for (int i = 0; i < 8; ++i)
            tasks.push_back(i % 2 ? reader.fetchAll() : reader.fetchReadUnreplied(365));
        const QStringList unanswered = texts(TestSupport::await(std::move(tasks[0])));
        const QStringList all = texts(TestSupport::await(std::move(tasks[1])));
        QCOMPARE(unanswered.size(), 9);
        for (size_t i = 2; i < tasks.size(); ++i)
            QCOMPARE(texts(TestSupport::await(std::move(tasks[i]))), i % 2 ? all : unanswered);
    }

    // expected.json maps each sample file name to an object whose 'text' is the body it must
    // decode to, giving one data row per key.
    void realBodiesDecode_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        const QJsonObject all = QJsonDocument::fromJson(sample("expected.json")).object();
        for (auto it = all.begin(); it != all.end(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key() << it.value().toObject().value("text").toString();
    }
    void realBodiesDecode() {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QCOMPARE(MessagesExtractor::decodeAttributedBody(sample(file)), std::optional<QString>(expected));
    }

    void bodyFallsThroughToUtf8() {
        // A valid typedstream whose first object is a plain string: no attributed
        // string, so the whole bytes are read as UTF-8, which they are not.
        const QByteArray plainString = TypedStreamWriter::string("hello");
        QCOMPARE(MessagesExtractor::decodeAttributedBody(plainString), std::nullopt);
        // A typedstream whose first value is no object and whose bytes happen to be
        // valid UTF-8 comes back whole.
        const QByteArray notAnObject("\x04\x0bstreamtyped\xc2\x84\x01i\x05", 18);
        QCOMPARE(MessagesExtractor::decodeAttributedBody(notAnObject), QString::fromUtf8(notAnObject));
        QCOMPARE(MessagesExtractor::decodeAttributedBody(QByteArray("plain words")),
                 QStringLiteral("plain words"));
        // Empty input gives an empty string, not nullopt; dropping empty bodies is left to the row
        // decoder.
        QCOMPARE(MessagesExtractor::decodeAttributedBody(QByteArray()), QString());
        // A keyed archive holding a plain string, not an attributed one, yields nullopt.
        QCOMPARE(MessagesExtractor::decodeAttributedBody(KeyedArchiveWriter::string("plain")), std::nullopt);
    }

    // Phone numbers, bare digits, e-mail addresses and a colon followed by digits open. A blank, a
    // stray percent, a second at sign, letters after a colon or non-ASCII text do not.
    void openConversation_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("opens");
        QTest::newRow("phone number") << "+15555550123" << true;
        QTest::newRow("digits") << "5555550123" << true;
        QTest::newRow("e-mail address") << "someone@example.com" << true;
        QTest::newRow("short code with port-like digits") << "+1:555" << true;
        QTest::newRow("blank inside") << "John Appleseed" << false;
        QTest::newRow("stray percent") << "100%" << false;
        QTest::newRow("two at signs") << "a@b@c.com" << false;
        QTest::newRow("letters after a colon") << "+1:abc" << false;
        QTest::newRow("not ASCII") << QStringLiteral("José") << false;
    }
    void openConversation() {
        QFETCH(QString, id);
        QFETCH(bool, opens);
        // For this scope the workspace is replaced by a recorder, so no real link is opened.
        auto workspace = std::make_shared<RecordingWorkspace>();
        Dependencies::Override<WorkspaceKey> override(workspace);
        ConsoleCapture console;
        LogCapture log;
        // The database path is never created; the test relies on openConversation working without
        // it.
        readerOf("unused.db").openConversation(id);
        const QString link = "sms://" + id + "?";
        // The id and the link are printed whether or not the link opens.
        QCOMPARE(console.lines(), (QStringList{id, link}));
        if (opens) {
            QCOMPARE(workspace->openedLinks(), QStringList{link});
            QVERIFY(log.entries("MessagesExtractor").isEmpty());
        } else {
            QVERIFY(workspace->openedLinks().isEmpty());
            const auto entries = log.entries("MessagesExtractor");
            QCOMPARE(entries.size(), 1);
            QCOMPARE(entries[0].level, LogLevel::Error);
            QCOMPARE(entries[0].subsystem, QStringLiteral("com.kelvo.zulkit"));
            // The log text carries the id, while the redacted text hides it as <private>.
            QCOMPARE(entries[0].text, "Failed to create URL for phone number: " + id);
            QCOMPARE(entries[0].redactedText,
                     QStringLiteral("Failed to create URL for phone number: <private>"));
        }
    }

    // Empty text has no non-digit. Unicode numbers count as digits: Arabic-Indic digits,
    // fractions, Roman numerals, mathematical bold digits and a digit followed by a combining
    // mark. A combining mark with no digit before it does not.
    void containsNonDigit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("ascii digits") << "0123456789" << false;
        QTest::newRow("leading plus") << "+15555550123" << true;
        QTest::newRow("letter at the end") << "123a" << true;
        QTest::newRow("e-mail address") << "a@b.c" << true;
        QTest::newRow("blank") << "555 0123" << true;
        QTest::newRow("arabic-indic digits") << QStringLiteral("١٢٣") << false;
        QTest::newRow("fractions and Roman numerals") << QStringLiteral("½Ⅻ") << false;
        QTest::newRow("digit with a combining mark") << QStringLiteral("1\u0301") << false;
        QTest::newRow("combining mark alone") << QStringLiteral("\u0301") << true;
        QTest::newRow("mathematical bold digit") << QStringLiteral("𝟏") << false;
    }
    void containsNonDigit() {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(::containsNonDigit(text), expected);
    }

    // A default-constructed fetcher has no implementation. Each fetch throws UnimplementedError
    // and records one issue, and openConversation records one without throwing; issues appear in
    // call order.
    void defaultsReportAndFail() {
        const MessagesFetcher fetcher;
        IssueCapture issues;
        QVERIFY_THROWS_EXCEPTION(UnimplementedError, TestSupport::await(fetcher.fetchAll()));
        QVERIFY_THROWS_EXCEPTION(UnimplementedError, TestSupport::await(fetcher.fetchNew(kNow)));
        QVERIFY_THROWS_EXCEPTION(UnimplementedError, TestSupport::await(fetcher.fetchFrom(kNow, kNow)));
        QVERIFY_THROWS_EXCEPTION(UnimplementedError, TestSupport::await(fetcher.fetchReadUnreplied(3)));
        fetcher.openConversation("+1");
        QCOMPARE(issues.issues(), (QStringList{"Unimplemented: 'MessagesFetcher.fetchAll'",
                                               "Unimplemented: 'MessagesFetcher.fetchNew'",
                                               "Unimplemented: 'MessagesFetcher.fetchFrom'",
                                               "Unimplemented: 'MessagesFetcher.fetchReadUnreplied'",
                                               "Unimplemented: 'MessagesFetcher.openConversation'"}));
    }

    // Bodies are written in the KeyedArchive, PlainText and Null formats. The reader returns the
    // first two newest first and leaves the NULL body out.
    void builderWritesTheRealLayout() {
        QTemporaryDir dir;
        const QString path = dir.filePath("chat.db");
        {
            using namespace ChatDB;
            Builder db(path);
            ChatDB::Message keyed = them(daysFromNow(-1), "keyed");
            keyed.format = BodyFormat::KeyedArchive;
            ChatDB::Message plain = them(daysFromNow(-2), "plain");
            plain.format = BodyFormat::PlainText;
            ChatDB::Message none = them(daysFromNow(-3), "no body");
            none.format = BodyFormat::Null;
            db.add({.participants = {"+1"}, .messages = {keyed, plain, none}});
        }
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        // Returns the first column of the first row as text.
        auto text = [db](const char* sql) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
            sqlite3_step(statement);
            const QString result =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            sqlite3_finalize(statement);
            return result;
        };
        // The builder leaves the file in WAL journal mode.
        QCOMPARE(text("PRAGMA journal_mode"), QStringLiteral("wal"));
        QVERIFY(text("SELECT sql FROM sqlite_master WHERE name = 'message'")
                    .startsWith(
                        "CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE"));
        // Counts the indexes the builder creates, excluding SQLite's automatic ones.
        QCOMPARE(text("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%'"),
                 QStringLiteral("26"));
        sqlite3_close(db);
        ScopedClock clock(kNow);
        QCOMPARE(texts(TestSupport::await(readerOf(path).fetchAll())), (QStringList{"keyed", "plain"}));
    }

    // Last: the live value opens its connection once for the whole process.
    void liveValueReadsTheHomeDatabase() {
        // The home folder is redirected so the live fetcher finds the chat.db built here.
        TestSupport::ScopedHome home;
        home.makePath("Library/Messages");
        ChatDB::Builder(home.filePath("Library/Messages/chat.db"))
            .add({.participants = {"+15550000001"},
                  .messages = {ChatDB::me(daysFromNow(-2), "hi"), ChatDB::them(daysFromNow(-1), "hello")}});
        ScopedClock clock(kNow);
        // The dependency key's name is pinned along with its behaviour.
        QCOMPARE(QString(MessagesFetcherKey::name), QStringLiteral("messagesFetcher"));
        const MessagesFetcher first = Dependencies::get<MessagesFetcherKey>();
        // Only 'hello' is unanswered: it came after my 'hi' and within three days.
        QCOMPARE(texts(TestSupport::await(first.fetchReadUnreplied(3))), QStringList{"hello"});
        // MessagesFetcher::live() reads the same home database, and fetchAll lists both messages
        // newest first.
        QCOMPARE(texts(TestSupport::await(MessagesFetcher::live().fetchAll())), (QStringList{"hello", "hi"}));
    }
};

VELK_TEST_MAIN(MessagesExtractorTest)
#include "tst_messagesextractor.moc"
