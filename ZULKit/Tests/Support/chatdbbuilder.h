#pragma once

#include "date.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// Builds Messages databases (chat.db) for tests, benchmarks and the demo home.
//
// A new file gets the five tables the Messages reader touches (message, handle,
// chat, chat_message_join, chat_handle_join) with their indexes, exactly as a real
// macOS 15 database declares them (data/chatdb-macos15.sql), in WAL journal mode
// as the messaging app keeps it. Rows come from a compact description of
// conversations: who takes part, who wrote each message and when, and the body
// as a typedstream (what the messaging app writes), a keyed archive or plain bytes.
//
//     const Date now = Date::now();
//     ChatDB::Builder db(home.filePath("Library/Messages/chat.db"));
//     db.add({.participants = {"+15555550123"},
//             .messages = {ChatDB::me(now.addingTimeInterval(-7200), "Dinner at 8?"),
//                          ChatDB::them(now.addingTimeInterval(-3600), "Sounds good")}});
//
// Dates are instants; the builder stores them as the database does (nanoseconds
// since 2001). Each participant becomes one handle row, shared between the
// conversations that name it. A conversation's own messages are filed under its
// first participant's handle, as one-to-one conversations are.
namespace ChatDB {

enum class BodyFormat { TypedStream, KeyedArchive, PlainText, Null };

struct Message {
    Date date;
    QString text;
    bool fromMe = false;
    int sender = 0; // index into the participants; who wrote it when not from me
    BodyFormat format = BodyFormat::TypedStream;
    std::optional<QByteArray> body;       // stored as it is, instead of text and format
    std::optional<Date> dateRead;         // date_read is 0 when absent
    std::optional<std::int64_t> isFromMe; // raw is_from_me, instead of fromMe
    std::int64_t associatedMessageType = 0;
};

// A message the other person (participant `sender`) wrote.
[[nodiscard]] Message them(Date date, QString text, int sender = 0);
// A message the user wrote.
[[nodiscard]] Message me(Date date, QString text);

struct Conversation {
    QStringList participants{};              // handle ids: phone numbers or e-mail addresses
    std::optional<QString> chatIdentifier{}; // default: the only participant, or "chat<number>" for groups
    std::optional<QString> displayName = QString(); // empty, as one-to-one conversations have; nullopt: NULL
    QList<Message> messages{};
};

struct Added {
    std::int64_t chatID = 0;
    QList<std::int64_t> messageIDs; // ROWIDs, in the order the messages were given
};

// The body bytes the messaging app would store for a text.
[[nodiscard]] QByteArray encodeBody(const QString& text, BodyFormat format);
// The database's time for an instant: nanoseconds since 2001-01-01.
[[nodiscard]] std::int64_t nanoseconds(Date date);

class Builder {
public:
    enum class Indexes { Immediate, Deferred };

    // Creates the file (replacing any earlier one) with tables and indexes. With
    // Indexes::Deferred the indexes are made by finish(), which is much faster for
    // large files. Throws std::runtime_error when SQLite fails.
    explicit Builder(const QString& path, Indexes indexes = Indexes::Immediate);
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    Added add(const Conversation& conversation);

    // Groups many add() calls into one transaction.
    void begin();
    void commit();
    // Makes deferred indexes and closes the file; the destructor calls it too.
    void finish();

    // The open connection, for statements a test needs beyond the description.
    [[nodiscard]] sqlite3* connection() const { return m_db; }
    void exec(const QString& sql);

private:
    Added insert(const Conversation& conversation);
    std::int64_t handle(const QString& id);
    void check(int result, const char* what) const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insertHandle = nullptr;
    sqlite3_stmt* m_insertChat = nullptr;
    sqlite3_stmt* m_insertChatHandle = nullptr;
    sqlite3_stmt* m_insertMessage = nullptr;
    sqlite3_stmt* m_insertChatMessage = nullptr;
    QStringList m_deferredIndexes;
    QHash<QString, std::int64_t> m_handles;
    std::int64_t m_nextGuid = 1;
};

} // namespace ChatDB
