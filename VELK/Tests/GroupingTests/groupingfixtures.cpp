/*
 * Helpers shared by the grouping tests: they build Message and MessageGroup values, write vCard
 * address books into a scoped home, make single-colour photos, and wire a MessagesFetcher to a
 * FakeReader. The fake fetch runs as a coroutine that records the days asked for, waits on the
 * reader's gate, then throws or returns the reader's answer.
 */
#include "groupingfixtures.h"

#include "genericdbfetcher.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QImage>

namespace GroupingFixtures {

Message message(std::int64_t id, const QString& sender, double date, std::int64_t associatedMessageType) {
    Message m;
    m.id = id;
    m.attributedBody = QStringLiteral("message %1").arg(id);
    // Every message shares handle 1, and its chat identifier is its sender.
    m.handleID = 1;
    m.date = Date(date);
    m.sender = sender;
    m.chatIdentifier = sender;
    m.associatedMessageType = associatedMessageType;
    return m;
}

void writeAddressBook(const TestSupport::ScopedHome& home, const QString& vcards) {
    const QString folder = home.makePath(QStringLiteral(".local/share/contacts"));
    QFile file(QDir(folder).filePath(QStringLiteral("book.vcf")));
    // Truncate makes a second call replace the book rather than add to it.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(vcards.toUtf8());
}

QString card(const QString& given, const QString& family, const QString& phone, const QString& email) {
    QString text =
        QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:%1;%2;;;\r\nFN:%2 %1\r\n").arg(family, given);
    if (!phone.isEmpty())
        text += QStringLiteral("TEL;TYPE=CELL:%1\r\n").arg(phone);
    if (!email.isEmpty())
        text += QStringLiteral("EMAIL;TYPE=INTERNET:%1\r\n").arg(email);
    return text + QStringLiteral("END:VCARD\r\n");
}

QString withPhoto(QString card, const QByteArray& photo) {
    // Each END:VCARD in the text gets the photo line before it, so a string holding several cards
    // gives the photo to each of them.
    return card.replace(QStringLiteral("END:VCARD"), QStringLiteral("PHOTO;ENCODING=b:") +
                                                         QString::fromLatin1(photo.toBase64()) +
                                                         QStringLiteral("\r\nEND:VCARD"));
}

QByteArray photo(QSize size, QColor colour, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

namespace {

// A free coroutine rather than a capturing lambda: its frame owns the reader, while
// a lambda's captures die with the record, which may go while the answer waits.
QCoro::Task<QList<Message>> answer(std::shared_ptr<FakeReader> reader, std::int64_t days) {
    ++reader->calls;
    reader->lastDays = days;
    reader->daysAsked.append(days);
    // The gate is copied before waiting, so replacing reader->gate later does not release a call
    // already waiting.
    QFuture<void> gate = reader->gate;
    co_await gate;
    ++reader->answered;
    // `fail` is checked before `error`, so with both set the open error is the one thrown.
    if (reader->fail)
        throw DBError::canNotOpenDB(QStringLiteral("unable to open database file"));
    if (reader->error)
        throw *reader->error;
    co_return reader->answer(days);
}

} // namespace

MessagesFetcher makeFetcher(std::shared_ptr<FakeReader> reader) {
    MessagesFetcher fetcher;
    // The lambda holds a shared_ptr copy, so the reader lives as long as the fetcher or any answer
    // still waiting.
    fetcher._fetchReadUnreplied = [reader](std::int64_t days) { return answer(reader, days); };
    return fetcher;
}

MessageGroup group(const QString& sender, const QList<Message>& messages) {
    MessageGroup made;
    // Each call makes a new identifier, so two groups built from the same input still differ in
    // id.
    made.id = QUuid::createUuid();
    made.sender = sender;
    made.messages = messages;
    made.contact = Contact(sender, sender);
    return made;
}

QStringList senders(const QList<MessageGroup>& groups) {
    QStringList result;
    for (const MessageGroup& group : groups)
        result.append(group.sender);
    return result;
}

QList<std::int64_t> ids(const MessageGroup& group) {
    QList<std::int64_t> result;
    for (const Message& message : group.messages)
        result.append(message.id);
    return result;
}

} // namespace GroupingFixtures
