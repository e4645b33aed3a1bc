/*
 * Implements ChatDB::Builder. The constructor recreates the file in WAL mode and runs the schema
 * one statement at a time, holding back CREATE INDEX statements when indexing is deferred. It then
 * prepares five insert statements that are reset and bound again for every row. add() wraps
 * insert() in a transaction of its own unless the caller already opened one. insert() writes the
 * handles (cached by id), the chat, its handle joins, then each message and its chat join.
 * finish() creates any deferred indexes, finalizes the statements and closes the connection.
 * SQLite failures become std::runtime_error through check() and exec(), and a bad description
 * becomes std::invalid_argument.
 */
#include "chatdbbuilder.h"

#include "chatdbschema.h"
#include "keyedarchivewriter.h"
#include "typedstreamwriter.h"

#include <QFile>

#include <sqlite3.h>

#include <cmath>
#include <stdexcept>

namespace ChatDB {

namespace {

// SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the UTF-8 buffer is a
// local that is freed on return; the length passed is in bytes, not characters.
void bindText(sqlite3_stmt* statement, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// An empty optional binds SQL NULL, which differs from binding an empty string.
void bindOptionalText(sqlite3_stmt* statement, int index, const std::optional<QString>& text) {
    if (text)
        bindText(statement, index, *text);
    else
        sqlite3_bind_null(statement, index);
}

} // namespace

// The sender is an index into the conversation's participants; insert() checks that it is in
// range.
Message them(Date date, QString text, int sender) {
    Message message;
    message.date = date;
    message.text = std::move(text);
    message.sender = sender;
    return message;
}

// The sender stays 0, so insert() files the user's own messages under the first participant's
// handle.
Message me(Date date, QString text) {
    Message message;
    message.date = date;
    message.text = std::move(text);
    message.fromMe = true;
    return message;
}

// BodyFormat::Null gives an empty array here, but insert() binds NULL for that format and never
// calls this with it.
QByteArray encodeBody(const QString& text, BodyFormat format) {
    switch (format) {
    case BodyFormat::TypedStream:
        return TypedStreamWriter::attributedString(text);
    case BodyFormat::KeyedArchive:
        return KeyedArchiveWriter::attributedString(text,
                                                    KeyedArchiveWriter::RootClass::NSMutableAttributedString,
                                                    KeyedArchiveWriter::StringForm::MutableString);
    case BodyFormat::PlainText:
        return text.toUtf8();
    case BodyFormat::Null:
        break;
    }
    return {};
}

// Seconds since the reference date times 1e9, rounded to the nearest integer: 1.5 s gives
// 1500000000.
std::int64_t nanoseconds(Date date) {
    return std::llround(date.timeIntervalSinceReferenceDate() * 1e9);
}

Builder::Builder(const QString& path, Indexes indexes) {
    // The WAL and shared-memory side files are removed as well, so no leftover journal from an
    // earlier database is applied to the new one.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    check(sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                          nullptr),
          "open");
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));

    // Statement by statement, so that indexes can wait.
    const char* next = kChatDBSchema;
    // prepare_v2 sets next to the text after the statement it compiled, so the loop walks the
    // schema until it reaches the final NUL.
    while (*next) {
        sqlite3_stmt* statement = nullptr;
        const char* start = next;
        check(sqlite3_prepare_v2(m_db, start, -1, &statement, &next), "schema");
        // A null statement means the remaining text held only whitespace or comments, so nothing
        // is left to run.
        if (!statement)
            break;
        const QString text = QString::fromUtf8(sqlite3_sql(statement));
        // Deferred index statements are saved as text and run later by finish().
        if (indexes == Indexes::Deferred && text.startsWith(QStringLiteral("CREATE INDEX"))) {
            m_deferredIndexes.append(text);
        } else {
            const int result = sqlite3_step(statement);
            // The statement is finalized before check throws, so a failing schema statement does
            // not leave its handle open.
            if (result != SQLITE_DONE) {
                sqlite3_finalize(statement);
                check(result, "schema");
            }
        }
        sqlite3_finalize(statement);
    }

    // These statements are prepared once and reused for every row; the service name is written
    // into the SQL, not bound.
    check(sqlite3_prepare_v2(m_db, "INSERT INTO handle (id, service) VALUES (?, 'iMessage')", -1,
                             &m_insertHandle, nullptr),
          "prepare");
    check(sqlite3_prepare_v2(m_db,
                             "INSERT INTO chat (guid, style, chat_identifier, service_name, display_name) "
                             "VALUES (?, ?, ?, 'iMessage', ?)",
                             -1, &m_insertChat, nullptr),
          "prepare");
    check(sqlite3_prepare_v2(m_db, "INSERT INTO chat_handle_join (chat_id, handle_id) VALUES (?, ?)", -1,
                             &m_insertChatHandle, nullptr),
          "prepare");
    check(sqlite3_prepare_v2(m_db,
                             "INSERT INTO message (guid, text, handle_id, service, attributedBody, date, "
                             "date_read, is_from_me, associated_message_type, is_read) "
                             "VALUES (?, ?, ?, 'iMessage', ?, ?, ?, ?, ?, ?)",
                             -1, &m_insertMessage, nullptr),
          "prepare");
    check(sqlite3_prepare_v2(
              m_db, "INSERT INTO chat_message_join (chat_id, message_id, message_date) VALUES (?, ?, ?)", -1,
              &m_insertChatMessage, nullptr),
          "prepare");
}

// A destructor must not throw, so a failure in finish() is swallowed here.
Builder::~Builder() {
    try {
        finish();
    } catch (const std::exception&) {
        // Nothing more can be done while unwinding; the file is left as it is.
    }
}

// DONE and ROW count as success too, so step results can be passed in directly. Before the
// connection exists, the message comes from the result code alone.
void Builder::check(int result, const char* what) const {
    if (result == SQLITE_OK || result == SQLITE_DONE || result == SQLITE_ROW)
        return;
    throw std::runtime_error(std::string("chat.db builder, ") + what + ": " +
                             (m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(result)));
}

// The error text is allocated by SQLite and must be released with sqlite3_free, which happens
// before the exception is thrown.
void Builder::exec(const QString& sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("chat.db builder: " + message);
    }
}

void Builder::begin() {
    exec(QStringLiteral("BEGIN"));
}

void Builder::commit() {
    exec(QStringLiteral("COMMIT"));
}

// Clearing m_db makes any later call, including the one from the destructor, return at once. The
// statements are finalized before the close, because sqlite3_close refuses to close while prepared
// statements remain.
void Builder::finish() {
    if (!m_db)
        return;
    for (const QString& index : std::as_const(m_deferredIndexes))
        exec(index);
    m_deferredIndexes.clear();
    for (sqlite3_stmt* statement :
         {m_insertHandle, m_insertChat, m_insertChatHandle, m_insertMessage, m_insertChatMessage})
        sqlite3_finalize(statement);
    sqlite3_close(m_db);
    m_db = nullptr;
}

// The cache gives each id one handle row, shared by every conversation that names it; a statement
// is reset before each new binding.
std::int64_t Builder::handle(const QString& id) {
    if (const auto it = m_handles.constFind(id); it != m_handles.constEnd())
        return *it;
    sqlite3_reset(m_insertHandle);
    bindText(m_insertHandle, 1, id);
    check(sqlite3_step(m_insertHandle), "handle");
    const std::int64_t rowID = sqlite3_last_insert_rowid(m_db);
    m_handles.insert(id, rowID);
    return rowID;
}

Added Builder::add(const Conversation& conversation) {
    if (conversation.participants.isEmpty())
        throw std::invalid_argument("a conversation needs at least one participant");
    // Autocommit is on only when no transaction is open. If the caller opened one with begin(),
    // the rows join it and the caller handles commit or rollback.
    const bool ownTransaction = sqlite3_get_autocommit(m_db) != 0;
    if (!ownTransaction)
        return insert(conversation);
    begin();
    try {
        Added added = insert(conversation);
        commit();
        return added;
    } catch (...) {
        // The rollback removes any handle rows inserted during the failed add, so the cache is
        // rebuilt from the rows that still exist before the original exception is thrown again.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        // Handles made in the transaction are gone: remember only those that remain.
        m_handles.clear();
        sqlite3_stmt* remaining = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT id, ROWID FROM handle", -1, &remaining, nullptr);
        while (remaining && sqlite3_step(remaining) == SQLITE_ROW)
            m_handles.insert(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(remaining, 0))),
                sqlite3_column_int64(remaining, 1));
        sqlite3_finalize(remaining);
        throw;
    }
}

Added Builder::insert(const Conversation& conversation) {
    QList<std::int64_t> handles;
    for (const QString& participant : conversation.participants)
        handles.append(handle(participant));

    Added added;
    // Any conversation with more than one participant is treated as a group.
    const bool group = conversation.participants.size() > 1;
    // The same counter also numbers message guids, so no chat number repeats a message number
    // within one builder.
    const std::int64_t number = m_nextGuid++;
    const QString identifier = conversation.chatIdentifier.value_or(
        group ? QStringLiteral("chat%1").arg(number) : conversation.participants.first());
    sqlite3_reset(m_insertChat);
    // For example, a one-to-one chat with "+15555550123" that takes number 1 gets the guid
    // "iMessage;-;+15555550123;1", and a group that takes number 2 gets "iMessage;+;chat2;2".
    bindText(m_insertChat, 1,
             QStringLiteral("iMessage;%1;%2;%3").arg(group ? "+" : "-", identifier).arg(number));
    // The style value depends only on whether the conversation is a group.
    sqlite3_bind_int(m_insertChat, 2, group ? 43 : 45);
    bindText(m_insertChat, 3, identifier);
    bindOptionalText(m_insertChat, 4, conversation.displayName);
    check(sqlite3_step(m_insertChat), "chat");
    added.chatID = sqlite3_last_insert_rowid(m_db);

    for (const std::int64_t handleID : std::as_const(handles)) {
        sqlite3_reset(m_insertChatHandle);
        sqlite3_bind_int64(m_insertChatHandle, 1, added.chatID);
        sqlite3_bind_int64(m_insertChatHandle, 2, handleID);
        check(sqlite3_step(m_insertChatHandle), "chat_handle_join");
    }

    for (const Message& message : conversation.messages) {
        // Messages from the user use index 0; any index outside the participant list aborts the
        // add, which add() then rolls back.
        const int sender = message.fromMe ? 0 : message.sender;
        if (sender < 0 || sender >= handles.size())
            throw std::invalid_argument("a message names a sender who does not take part");
        const std::int64_t date = nanoseconds(message.date);
        sqlite3_reset(m_insertMessage);
        // The guid is the counter in hexadecimal, padded to 12 digits and upper-cased: 26 becomes
        // "00000000001A".
        bindText(m_insertMessage, 1, QStringLiteral("%1").arg(m_nextGuid++, 12, 16, QChar('0')).toUpper());
        bindText(m_insertMessage, 2, message.text);
        sqlite3_bind_int64(m_insertMessage, 3, handles[sender]);
        // Raw body bytes take precedence over the format; next, the Null format gives a NULL
        // column; otherwise the text is encoded in the chosen format.
        if (message.body) {
            sqlite3_bind_blob(m_insertMessage, 4, message.body->constData(), int(message.body->size()),
                              SQLITE_TRANSIENT);
        } else if (message.format == BodyFormat::Null) {
            sqlite3_bind_null(m_insertMessage, 4);
        } else {
            const QByteArray body = encodeBody(message.text, message.format);
            sqlite3_bind_blob(m_insertMessage, 4, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        }
        sqlite3_bind_int64(m_insertMessage, 5, date);
        // A missing read date is stored as 0, and is_read (the last parameter) is 1 only when a
        // read date is given.
        sqlite3_bind_int64(m_insertMessage, 6, message.dateRead ? nanoseconds(*message.dateRead) : 0);
        // An explicit raw isFromMe value overrides the fromMe flag, so a test can store values
        // other than 0 and 1.
        sqlite3_bind_int64(m_insertMessage, 7, message.isFromMe.value_or(message.fromMe ? 1 : 0));
        sqlite3_bind_int64(m_insertMessage, 8, message.associatedMessageType);
        sqlite3_bind_int(m_insertMessage, 9, message.dateRead ? 1 : 0);
        check(sqlite3_step(m_insertMessage), "message");
        const std::int64_t messageID = sqlite3_last_insert_rowid(m_db);
        added.messageIDs.append(messageID);

        // The join row repeats the message's date as message_date.
        sqlite3_reset(m_insertChatMessage);
        sqlite3_bind_int64(m_insertChatMessage, 1, added.chatID);
        sqlite3_bind_int64(m_insertChatMessage, 2, messageID);
        sqlite3_bind_int64(m_insertChatMessage, 3, date);
        check(sqlite3_step(m_insertChatMessage), "chat_message_join");
    }

    return added;
}

} // namespace ChatDB
