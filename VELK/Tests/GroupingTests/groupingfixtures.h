#pragma once

#include "eventstream.h"
#include "genericdbfetcher.h"
#include "manualclock.h"
#include "message.h"
#include "messagegroup.h"
#include "messagesfetcher.h"
#include "testsupport.h"

#include <QByteArray>
#include <QColor>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Shared pieces of the grouping tests: messages, address books and a reader whose
// answers the test sets.
namespace GroupingFixtures {

// A received message of `sender`, dated `secondsAgo` before the fixed test clock.
Message message(std::int64_t id, const QString& sender, double date, std::int64_t associatedMessageType = 0);

// Writes an address book (one vCard file) into the home's default address-book folder.
void writeAddressBook(const TestSupport::ScopedHome& home, const QString& vcards);
// A vCard 3.0 card.
QString card(const QString& given, const QString& family, const QString& phone, const QString& email = {});
// The card with `photo` as its picture.
QString withPhoto(QString card, const QByteArray& photo);
// A photo of one colour, encoded as `format` ("JPEG", "PNG").
QByteArray photo(QSize size, QColor colour, const char* format);

// A reader that answers fetchReadUnreplied with whatever `answer` gives, and counts calls.
// While `gate` is unfinished an answer waits for it; `answered` counts answers given.
struct FakeReader {
    std::function<QList<Message>(std::int64_t days)> answer = [](std::int64_t) { return QList<Message>{}; };
    int calls = 0;
    int answered = 0;
    std::int64_t lastDays = 0;
    QList<std::int64_t> daysAsked;  // by every call, in order
    bool fail = false;              // the open fails
    std::optional<DBError> error{}; // thrown instead of an answer
    QFuture<void> gate;
};
MessagesFetcher makeFetcher(std::shared_ptr<FakeReader> reader);

// The stream's batches and the grouping service's wait for a quiet folder are
// timed by a clock the test moves.
using TestSupport::ManualClock;

// A group as a fetch makes it: a new identifier, the messages, a contact named after the sender.
MessageGroup group(const QString& sender, const QList<Message>& messages);

QStringList senders(const QList<MessageGroup>& groups);
QList<std::int64_t> ids(const MessageGroup& group);

} // namespace GroupingFixtures
