#include "messagesextractor.h"

#include "console.h"
#include "keyedarchive.h"
#include "numbertext.h"
#include "typedstream.h"
#include "utf8.h"
#include "workspace.h"

#include <QCoroFuture>
#include <QTextBoundaryFinder>
#include <QtConcurrent>

#include <sqlite3.h>

#include <exception>
#include <string_view>
#include <utility>

namespace {

// clang-format off
constexpr std::string_view kWindowSelect =
    "SELECT message.ROWID, message.attributedBody, message.handle_id, message.date, handle.id,\n"
    "       chat.chat_identifier, chat.display_name, message.is_from_me, message.date_read, message.associated_message_type\n"
    "FROM message\n"
    "JOIN handle ON message.handle_id = handle.ROWID\n"
    "JOIN chat_message_join ON message.ROWID = chat_message_join.message_id\n"
    "JOIN chat ON chat_message_join.chat_id = chat.ROWID\n"
    "WHERE message.date >= ";
constexpr std::string_view kWindowUpperBound = " AND message.date < ";
constexpr std::string_view kWindowOrder = "\nORDER BY message.date DESC;";
constexpr std::string_view kUnansweredHead =
    "WITH LastMessages AS (\n"
    "    SELECT\n"
    "        chat_message_join.chat_id,\n"
    "        MAX(message.date) as last_message_date,\n"
    "        MAX(CASE WHEN message.is_from_me = 1 THEN message.date END) as my_last_message_date\n"
    "    FROM\n"
    "        message\n"
    "    JOIN\n"
    "        chat_message_join ON message.ROWID = chat_message_join.message_id\n"
    "    WHERE\n"
    "        message.date >= ";
constexpr std::string_view kUnansweredTail =
    "\n"
    "    GROUP BY\n"
    "        chat_message_join.chat_id\n"
    "    HAVING\n"
    "        COUNT(DISTINCT message.is_from_me) = 2\n"
    "        AND my_last_message_date IS NOT NULL\n"
    "        AND my_last_message_date < last_message_date\n"
    "),\n"
    "NonGroupChats AS (\n"
    "    SELECT \n"
    "        chat_id\n"
    "    FROM \n"
    "        chat_handle_join\n"
    "    GROUP BY \n"
    "        chat_id\n"
    "    HAVING \n"
    "        COUNT(DISTINCT handle_id) = 1 -- Ensure it's not a group chat\n"
    ")\n"
    "SELECT\n"
    "    message.ROWID,\n"
    "    message.attributedBody,\n"
    "    message.handle_id,\n"
    "    message.date,\n"
    "    handle.id,\n"
    "    chat.chat_identifier,\n"
    "    chat.display_name,\n"
    "    message.is_from_me,\n"
    "    message.date_read,\n"
    "    message.associated_message_type\n"
    "FROM\n"
    "    chat\n"
    "JOIN\n"
    "    chat_message_join ON chat.ROWID = chat_message_join.chat_id\n"
    "JOIN\n"
    "    message ON chat_message_join.message_id = message.ROWID\n"
    "JOIN\n"
    "    handle ON message.handle_id = handle.ROWID\n"
    "JOIN\n"
    "    LastMessages ON chat.ROWID = LastMessages.chat_id\n"
    "JOIN\n"
    "    NonGroupChats ON chat.ROWID = NonGroupChats.chat_id\n"
    "WHERE\n"
    "    message.date > LastMessages.my_last_message_date -- Only messages after my last response\n"
    "    AND message.is_from_me = 0 -- Only messages from the other person\n"
    "    AND chat.chat_identifier NOT LIKE '%chat%' -- Exclude chats with 'chat' in the identifier\n"
    "    AND chat.display_name IS NOT NULL -- Ensure the chat has a display name\n"
    "ORDER BY\n"
    "    message.date ASC; -- Order by date ascending to get the correct sequence";
// clang-format on

static_assert(kWindowSelect.size() == 415);
static_assert(kWindowUpperBound.size() == 20);
static_assert(kWindowOrder.size() == 28);
static_assert(kUnansweredHead.size() == 351);
static_assert(kUnansweredTail.size() == 1389);

// The conversation test always looks back one year, whatever window the caller keeps.
constexpr std::int64_t kConversationWindowDays = 365;

QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The instant `days` days after now (before it for positive `days`), multiplied in
// double precision in this order.
Date daysBeforeNow(std::int64_t days) {
    return Date::now().addingTimeInterval(double(days) * -24 * 60 * 60);
}

std::optional<QString> columnText(sqlite3_stmt* row, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    if (!text)
        return std::nullopt;
    return QString::fromUtf8(text, sqlite3_column_bytes(row, column));
}

bool isHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Whether the text is a URI by RFC 3986 (scheme "://" authority path ["?" query]
// ["#" fragment]), without any encoding applied: only the allowed ASCII characters,
// well-formed percent escapes, an authority of [userinfo "@"] host [":" port].
bool isValidURL(QStringView text) {
    static const QString allowed = QStringLiteral("-._~!$&'()*+,;=:@/?#%");
    const qsizetype schemeEnd = text.indexOf(QStringLiteral("://"));
    if (schemeEnd <= 0 || !text.front().isLetter())
        return false;
    int fragments = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() >= 0x80 || !(c.isLetterOrNumber() || allowed.contains(c)))
            return false;
        if (c == u'%' && (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])))
            return false;
        if (c == u'#' && ++fragments > 1)
            return false;
    }
    for (const QChar c : text.first(schemeEnd)) {
        if (!(c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.'))
            return false;
    }
    QStringView authority = text.sliced(schemeEnd + 3);
    const qsizetype authorityEnd = [&] {
        for (qsizetype i = 0; i < authority.size(); ++i) {
            if (authority[i] == u'/' || authority[i] == u'?' || authority[i] == u'#')
                return i;
        }
        return authority.size();
    }();
    authority = authority.first(authorityEnd);
    const qsizetype at = authority.indexOf(u'@');
    if (at >= 0) {
        if (authority.sliced(at + 1).contains(u'@'))
            return false;
        authority = authority.sliced(at + 1);
    }
    const qsizetype colon = authority.indexOf(u':');
    if (colon >= 0) {
        for (const QChar c : authority.sliced(colon + 1)) {
            if (c < u'0' || c > u'9')
                return false;
        }
    }
    return true;
}

struct Outcome {
    QList<Message> messages;
    std::exception_ptr error;
};

// Resumes on the awaiting thread with the pool's result, or rethrows its error.
QCoro::Task<QList<Message>> awaitOutcome(QFuture<Outcome> future) {
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(outcome.messages);
}

// Runs one synchronous fetch on the thread pool. Not itself a coroutine: the
// reader and the work are captured by the pool's job, and only the future enters
// the coroutine frame.
template <typename Work>
QCoro::Task<QList<Message>> onPool(const std::shared_ptr<MessagesExtractor>& extractor, Work work) {
    // Errors are carried across by hand: QFuture keeps only QException subclasses.
    return awaitOutcome(QtConcurrent::run([extractor, work]() {
        Outcome result;
        try {
            result.messages = work(*extractor);
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    }));
}

} // namespace

MessagesExtractor::MessagesExtractor(QString dbPath, std::chrono::milliseconds busyTimeout)
    : m_logger(QStringLiteral("com.kelvo.zulkit"), QStringLiteral("MessagesExtractor")),
      m_db(std::move(dbPath), busyTimeout) {}

MessagesFetcher MessagesExtractor::fetcher(std::shared_ptr<MessagesExtractor> extractor) {
    return MessagesFetcher(
        [extractor] { return onPool(extractor, [](MessagesExtractor& e) { return e.fetchAll(); }); },
        [extractor](Date since) {
            return onPool(extractor, [since](MessagesExtractor& e) { return e.fetchNew(since); });
        },
        [extractor](Date from, Date to) {
            return onPool(extractor, [from, to](MessagesExtractor& e) { return e.fetchFrom(from, to); });
        },
        [extractor](std::int64_t days) {
            return onPool(extractor, [days](MessagesExtractor& e) { return e.fetchReadUnreplied(days); });
        },
        [extractor](const QString& id) { extractor->openConversation(id); });
}

MessagesFetcher MessagesFetcher::live() {
    // Built once, also when several threads ask first at the same time.
    static const MessagesFetcher value = MessagesExtractor::fetcher(std::make_shared<MessagesExtractor>());
    return value;
}

std::string MessagesExtractor::sqlNumber(Date date) {
    return numberText(date.timeIntervalSinceReferenceDate() * 1000000000.0);
}

Date MessagesExtractor::date(std::int64_t nanoseconds) {
    return Date(double(nanoseconds) / 1000000000.0);
}

QString MessagesExtractor::windowQuery(Date from, Date to) {
    std::string sql;
    sql.reserve(kWindowSelect.size() + kWindowUpperBound.size() + kWindowOrder.size() + 64);
    sql.append(kWindowSelect)
        .append(sqlNumber(from))
        .append(kWindowUpperBound)
        .append(sqlNumber(to))
        .append(kWindowOrder);
    return latin1(sql);
}

QString MessagesExtractor::readUnrepliedQuery(std::int64_t days) {
    std::string sql;
    sql.reserve(kUnansweredHead.size() + kUnansweredTail.size() + 32);
    sql.append(kUnansweredHead).append(sqlNumber(daysBeforeNow(days))).append(kUnansweredTail);
    return latin1(sql);
}

std::optional<QString> MessagesExtractor::decodeAttributedBody(QByteArrayView bytes) {
    if (auto text = KeyedArchive::attributedStringText(bytes))
        return text;
    if (auto text = TypedStream::attributedStringText(bytes))
        return text;
    return Utf8::decode(bytes);
}

std::optional<Message> MessagesExtractor::message(sqlite3_stmt* row) {
    Message message;
    message.id = sqlite3_column_int64(row, 0);
    // The blob first, then its size, as SQLite asks.
    const void* blob = sqlite3_column_blob(row, 1);
    const int blobSize = sqlite3_column_bytes(row, 1);
    const QByteArrayView body =
        blob && blobSize > 0 ? QByteArrayView(static_cast<const char*>(blob), blobSize) : QByteArrayView();
    message.handleID = sqlite3_column_int64(row, 2);
    message.date = date(sqlite3_column_int64(row, 3));
    message.sender = columnText(row, 4).value_or(QStringLiteral("Unknown"));
    message.chatIdentifier = columnText(row, 5).value_or(QStringLiteral("Unknown"));
    message.displayName = columnText(row, 6);
    message.isSent = sqlite3_column_int(row, 7) == 1;
    if (const std::int64_t read = sqlite3_column_int64(row, 8); read != 0)
        message.seenDate = date(read);
    message.associatedMessageType = sqlite3_column_int64(row, 9);

    std::optional<QString> text = decodeAttributedBody(body);
    if (!text || text->isEmpty())
        return std::nullopt;
    message.attributedBody = std::move(*text);
    return message;
}

QList<Message> MessagesExtractor::run(const QString& sql) {
    return m_db.executeQuery(sql, &MessagesExtractor::message);
}

QList<Message> MessagesExtractor::fetchAll() {
    return run(windowQuery(Date::distantPast(), Date::now()));
}

QList<Message> MessagesExtractor::fetchNew(Date since) {
    return run(windowQuery(since, Date::now()));
}

QList<Message> MessagesExtractor::fetchFrom(Date from, Date to) {
    return run(windowQuery(from, to));
}

QList<Message> MessagesExtractor::fetchReadUnreplied(std::int64_t days) {
    const Date cutOff = daysBeforeNow(days);
    QList<Message> messages = run(readUnrepliedQuery(kConversationWindowDays));
    messages.removeIf([cutOff](const Message& message) { return message.date < cutOff; });
    return messages;
}

void MessagesExtractor::openConversation(const QString& id) const {
    printLine(id);
    // Not percent-encoded: the handle goes into the link as it is.
    const QString link = QStringLiteral("sms://") + id + QStringLiteral("?");
    printLine(link);
    if (!isValidURL(link)) {
        m_logger.error("Failed to create URL for phone number: %s", id);
        return;
    }
    // Whether a handler took it is not reported, as on the original.
    Dependencies::get<WorkspaceKey>()->openLink(link);
}

bool containsNonDigit(QStringView text) {
    // Character by character as people see them: a digit with a combining mark is
    // one character, judged by its base.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text.toString());
    qsizetype start = 0;
    for (qsizetype end = characters.toNextBoundary(); end > 0; end = characters.toNextBoundary()) {
        char32_t first = text[start].unicode();
        if (text[start].isHighSurrogate() && start + 1 < text.size() && text[start + 1].isLowSurrogate())
            first = QChar::surrogateToUcs4(text[start], text[start + 1]);
        if (!QChar::isNumber(first))
            return true;
        start = end;
    }
    return false;
}
