#pragma once

#include "genericdbfetcher.h"
#include "logger.h"
#include "message.h"
#include "messagesfetcher.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct sqlite3_stmt;

// The live reader behind MessagesFetcher: one connection to a Messages database
// (chat.db), the two queries over it, the row decoder and the message-body decoder.
//
// The fetch members are synchronous and run on the calling thread; fetcher() wraps
// them into the asynchronous record, which runs them on the thread pool.
class MessagesExtractor {
public:
    static constexpr const char* defaultPath = "~/Library/Messages/chat.db";

    // `busyTimeout`: how long a fetch waits for the messaging app's write lock.
    explicit MessagesExtractor(QString dbPath = QString::fromLatin1(defaultPath),
                               std::chrono::milliseconds busyTimeout = SQLiteReader::defaultBusyTimeout);

    // The record whose fetches run this reader's queries on the thread pool.
    static MessagesFetcher fetcher(std::shared_ptr<MessagesExtractor> extractor);

    QList<Message> fetchAll();
    QList<Message> fetchNew(Date since);
    QList<Message> fetchFrom(Date from, Date to);
    QList<Message> fetchReadUnreplied(std::int64_t days);
    void openConversation(const QString& id) const;

    // Messages dated in [from, to), newest first.
    static QString windowQuery(Date from, Date to);
    // The unanswered messages of one-to-one conversations, looking back `days` days from now.
    static QString readUnrepliedQuery(std::int64_t days);
    // One result row of either query; nothing when the body decodes to no text.
    static std::optional<Message> message(sqlite3_stmt* row);
    // A message body as plain text: keyed archive, then typedstream, then UTF-8.
    static std::optional<QString> decodeAttributedBody(QByteArrayView bytes);

    // Instants as the database counts them (nanoseconds since 2001), in SQL text.
    static std::string sqlNumber(Date date);
    // A database time (nanoseconds since 2001) as an instant.
    static Date date(std::int64_t nanoseconds);

    [[nodiscard]] const QString& dbPath() const { return m_db.dbPath(); }

private:
    QList<Message> run(const QString& sql);

    Logger m_logger;
    // Pages are read with read calls, never through a memory map: the file belongs to
    // the messaging app, and a mapped page that it cuts off (a copy written over the
    // file, a vacuum) kills the reading process instead of failing its query.
    GenericDBFetcher<Message> m_db;
};

// True when at least one character of the text is not numeric in the Unicode sense
// (a digit, or another character with a numeric value such as '½'); the contact
// look-up asks it to tell phone numbers from e-mail addresses.
[[nodiscard]] bool containsNonDigit(QStringView text);
