/*
 * Builds a demo home folder in three parts: a message database whose times are all relative to a
 * given now, vCard address books, and the two files whose successful opening counts as a disk
 * access grant. write() validates an optional large history first, then clears everything an
 * earlier run made through prepareFolder. It writes the marker and the database next, and adds the
 * cards and probed files only when grants is set. Hand-written conversations cover the waiting,
 * answered and excluded cases. A large history appends generated ones from a fixed random seed.
 * Each generated handle and card number comes from the conversation index, so cards and
 * conversations line up.
 */
#include "demohome.h"

#include "chatdbbuilder.h"
#include "faces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <optional>
#include <random>

namespace DemoHome {

namespace {

using DemoFaces::Look;

// One card of the address book; `handle` is how their messages arrive.
struct Person {
    QString given;
    QString family;
    QString handle;
    QString phone; // as the card writes it; may be empty
    QString email;
    // The drawn portrait for the card; nullopt gives a card without a picture.
    std::optional<Look> photo;
};

// prepareFolder also removes the -wal and -shm files next to it.
const QString kMessagesDatabase = QStringLiteral("Library/Messages/chat.db");
const QString kContactsFolder = QStringLiteral(".local/share/contacts");
const QString kAddressBook = QStringLiteral(".local/share/contacts/demo.vcf");
// The cards of a large history; each photo card is a file of its own, since a dozen
// camera photos would outgrow what the address book reads of one file.
const QString kGeneratedCards = QStringLiteral(".local/share/contacts/generated");
// The first two files the Full Disk Access probe tries; one that opens grants.
const QStringList kProbedFiles = {QStringLiteral("Library/Safari/CloudTabs.db"),
                                  QStringLiteral("Library/Safari/Bookmarks.plist")};

// Shorter hair and no glasses unless asked, so most entries give only three colours.
Look look(QColor background, QColor skin, QColor hair, bool longHair = false, bool glasses = false) {
    return Look{background, skin, hair, longHair, glasses};
}

// A handle is either a bare number or an email address, while the card writes the number
// formatted, for example +14155550101 against +1 (415) 555-0101. The two email-handle people have
// no phone, and their email equals their handle.
QList<Person> people() {
    const QColor light(241, 204, 177), fair(250, 220, 196), medium(214, 164, 122), brown(163, 110, 74),
        deep(110, 72, 50);
    const QColor black(35, 30, 30), darkBrown(80, 50, 35), auburn(150, 70, 40), blond(222, 184, 110),
        grey(170, 170, 170);
    return {
        {"Maya", "Thompson", "+14155550101", "+1 (415) 555-0101", "maya.thompson@example.com",
         look(QColor(255, 183, 148), light, darkBrown, true)},
        {"Daniel",
         "Okafor",
         "+14155550102",
         "+1 (415) 555-0102",
         {},
         look(QColor(140, 200, 235), deep, black)},
        {"Priya",
         "Raman",
         "priya.raman@example.com",
         {},
         "priya.raman@example.com",
         look(QColor(190, 170, 240), brown, black, true, true)},
        {"Lucas", "Berger", "+14155550104", "+1 (415) 555-0104", {}, std::nullopt},
        {"Sofia",
         "Alvarez",
         "+14155550105",
         "+1 (415) 555-0105",
         {},
         look(QColor(250, 210, 110), medium, auburn, true)},
        {"Ethan", "Brooks", "+14155550106", "+1 (415) 555-0106", {}, std::nullopt},
        {"Hannah",
         "Kim",
         "+14155550107",
         "+1 (415) 555-0107",
         {},
         look(QColor(160, 220, 180), fair, black, true)},
        {"Omar", "Haddad", "+14155550108", "+1 (415) 555-0108", {}, std::nullopt},
        {"Grace",
         "Liu",
         "+14155550109",
         "+1 (415) 555-0109",
         {},
         look(QColor(245, 160, 190), fair, black, false, true)},
        {"Noah", "Fischer", "+14155550110", "+1 (415) 555-0110", {}, std::nullopt},
        {"Chloe",
         "Martin",
         "+14155550111",
         "+1 (415) 555-0111",
         {},
         look(QColor(150, 210, 210), light, blond, true)},
        {"Jonas", "Weber", "+14155550112", "+1 (415) 555-0112", {}, std::nullopt},
        {"Sam",
         "Rivera",
         "+14155550113",
         "+1 (415) 555-0113",
         {},
         look(QColor(200, 200, 120), medium, darkBrown)},
        {"Ben", "Carter", "+14155550114", "+1 (415) 555-0114", {}, std::nullopt},
        {"Isabel", "Costa", "+14155550115", "+1 (415) 555-0115", {}, std::nullopt},
        {"Mia",
         "Chatterjee",
         "mia.chatterjee@example.com",
         {},
         "mia.chatterjee@example.com",
         look(QColor(180, 200, 250), brown, grey, true)},
    };
}

// Folds a content line at 75 octets, as vCard asks.
QString folded(const QString& line) {
    // Counts UTF-8 bytes, not characters. After the first 75 bytes, each piece is 74 bytes behind
    // CRLF and a space, so each physical line is 75 octets. A 200-byte line becomes lines of 75,
    // 75 and 52 octets.
    const QByteArray bytes = line.toUtf8();
    if (bytes.size() <= 75)
        return line + QStringLiteral("\r\n");
    QByteArray out = bytes.first(75);
    for (qsizetype i = 75; i < bytes.size(); i += 74)
        out += "\r\n " + bytes.mid(i, 74);
    return QString::fromUtf8(out) + QStringLiteral("\r\n");
}

// The card; `photo` (a JPEG) is its picture when given, else the person's drawn portrait.
QString card(const Person& person, const QByteArray& photo = {}) {
    // TEL and EMAIL lines appear only when non-empty. A given JPEG wins over the drawn PNG, and
    // with neither there is no PHOTO line.
    QString text = QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\n");
    text += QStringLiteral("N:%1;%2;;;\r\nFN:%2 %1\r\n").arg(person.family, person.given);
    if (!person.phone.isEmpty())
        text += QStringLiteral("TEL;TYPE=CELL:%1\r\n").arg(person.phone);
    if (!person.email.isEmpty())
        text += QStringLiteral("EMAIL;TYPE=INTERNET:%1\r\n").arg(person.email);
    if (!photo.isEmpty())
        text += folded(QStringLiteral("PHOTO;ENCODING=b;TYPE=JPEG:") + QString::fromLatin1(photo.toBase64()));
    else if (person.photo)
        text += folded(QStringLiteral("PHOTO;ENCODING=b;TYPE=PNG:") +
                       QString::fromLatin1(DemoFaces::portrait(*person.photo).toBase64()));
    return text + QStringLiteral("END:VCARD\r\n");
}

// QSaveFile writes beside the target and commit() replaces it, so a failure leaves any earlier
// file at path as it was. Any failure, a short write included, throws Error.
void writeFile(const QString& path, const QByteArray& contents) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw Error(QStringLiteral("Cannot create the folder of %1").arg(path).toStdString());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit())
        throw Error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

// A file that is already absent is not an error; only an existing file that cannot be removed
// throws.
void removeFile(const QDir& home, const QString& relative) {
    const QString path = home.filePath(relative);
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw Error(QStringLiteral("Cannot remove %1").arg(path).toStdString());
}

// A fresh folder, or one that an earlier run wrote; the files this generator owns
// are removed so that the new run decides which of them exist.
QDir prepareFolder(const QString& folder) {
    // Hidden and system entries count, so a folder holding only dotfiles is still refused without
    // the marker.
    QDir home(folder);
    if (home.exists()) {
        const bool empty =
            home.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (!empty && !QFileInfo::exists(home.filePath(QString::fromLatin1(markerFileName))))
            throw Error(QStringLiteral("%1 is not empty and was not made by velk-demo-home; "
                                       "choose a new folder")
                            .arg(folder)
                            .toStdString());
    } else if (!QDir().mkpath(folder)) {
        throw Error(QStringLiteral("Cannot create %1").arg(folder).toStdString());
    }
    // The database together with its -wal and -shm companions, so no stale journal is left beside
    // a fresh database.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        removeFile(home, kMessagesDatabase + suffix);
    for (const QString& file : kProbedFiles)
        removeFile(home, file);
    removeFile(home, kAddressBook);
    // The whole generated folder goes, so photo cards from an earlier, larger run do not linger.
    if (QDir generated(home.filePath(kGeneratedCards)); generated.exists() && !generated.removeRecursively())
        throw Error(QStringLiteral("Cannot remove %1").arg(generated.path()).toStdString());
    // The folder's existence is what grants the address book; only an empty one is removed.
    home.rmdir(kContactsFolder);
    return home;
}

// Declared here because writeMessages calls it and it is defined with the large-history helpers
// below.
void addLargeHistory(ChatDB::Builder& db, const LargeHistory& large, Date now);

void writeMessages(const QString& path, Date now, const std::optional<LargeHistory>& large) {
    using ChatDB::me;
    using ChatDB::them;
    // All times come from now, so running again later shifts the whole history with it.
    const auto hoursAgo = [now](double hours) { return now.addingTimeInterval(-hours * 3600.0); };
    // Read a few minutes after arrival, unless it came in the last hours.
    const auto read = [&](ChatDB::Message message) {
        // A message 3.2 hours old is marked read 420 s after arrival, while one 2.5 hours old
        // stays unread.
        if (message.date < hoursAgo(3))
            message.dateRead = message.date.addingTimeInterval(420);
        return message;
    };
    const auto reaction = [&](double hours, const QString& text) {
        // A tapback counts as a message from them and follows the same three-hour read rule.
        ChatDB::Message message = read(them(hoursAgo(hours), text));
        message.associatedMessageType = 2000; // a "loved" tapback
        return message;
    };

    // Indexes made after the rows are much faster for a large history.
    ChatDB::Builder db(path,
                       large ? ChatDB::Builder::Indexes::Deferred : ChatDB::Builder::Indexes::Immediate);
    // Every add, the large history included, happens between begin() and commit().
    db.begin();
    const auto chat = [&db](const QString& handle, QList<ChatDB::Message> messages) {
        // Each chat holds a single participant; only the group conversation below passes several.
        db.add({.participants = {handle}, .messages = std::move(messages)});
    };

    // Waiting for an answer, within the last two days.
    chat("+14155550101", {me(hoursAgo(75), "Let me know when you're back in town!"),
                          read(them(hoursAgo(3.2), "I'm back! Are you free for lunch tomorrow? I found a new "
                                                   "ramen place near the office 🍜"))});
    // Three messages from them within a few minutes of each other after my reply, all waiting
    // together.
    chat("+14155550102", {read(them(hoursAgo(121), "We're finally planning the camping trip")),
                          me(hoursAgo(120), "Have fun planning, count me in!"),
                          read(them(hoursAgo(26), "Hey! Quick question about the camping trip")),
                          read(them(hoursAgo(25.97), "Do you still have that big tent?")),
                          read(them(hoursAgo(25.9), "We'd need it by Friday if that works for you"))});
    chat("priya.raman@example.com",
         {me(hoursAgo(30), "Could you send me the slides when they're ready?"),
          read(them(hoursAgo(8), "Sent you the draft of the slides. Let me know what you think before "
                                 "Thursday's review?"))});
    // My answer is followed by their tapback and then a new unread question 2.5 hours old.
    chat("+14155550104",
         {read(them(hoursAgo(51), "Potluck at our place on Saturday, can you make it?")),
          me(hoursAgo(50), "I'll bring the salad"), reaction(40, "Loved “I'll bring the salad”"),
          them(hoursAgo(2.5), "Could you grab a bag of ice on the way too?")});
    chat("+14155550105", {me(hoursAgo(200), "Congrats on the new job!! 🎉"),
                          read(them(hoursAgo(20), "Thank you!! First week done and I survived 😅 "
                                                  "we should celebrate soon"))});
    chat("+14155550107", {me(hoursAgo(36), "Sounds good, see you Sunday"),
                          read(them(hoursAgo(12), "Mom says dinner is at 6 on Sunday")),
                          read(them(hoursAgo(11.8), "Can you bring back her pie dish? 🥧"))});
    // Their last message, 0.8 hours old, is not passed through read and so is unread.
    chat("+14155550109", {me(hoursAgo(24), "Talk tomorrow!"),
                          them(hoursAgo(0.8), "Are we still on for the 10am call? Happy to move it to 11 "
                                              "if that's easier")});
    chat("+14155550110", {me(hoursAgo(22), "Safe travels!"),
                          read(them(hoursAgo(16), "Just landed in Lisbon ✈️ Will call you this weekend, "
                                                  "any restaurant tips?"))});
    // Two read messages then an unread one 1.5 hours old, all after my last one.
    chat("+14155550111", {me(hoursAgo(70), "Which book did we pick in the end?"),
                          read(them(hoursAgo(44), "Book club is at my place next time")),
                          read(them(hoursAgo(43.9), "We picked The Night Circus 📚")),
                          them(hoursAgo(1.5), "Did you manage to get a copy?")});
    chat("+14155550112", {me(hoursAgo(100), "That lemon cake was amazing"),
                          read(them(hoursAgo(6), "Glad you liked it! Want me to send you the recipe?"))});

    // Waiting for between two and three days: shown once the list looks back three days.
    chat("+14155550106", {me(hoursAgo(80), "Are you watching the game tonight?"),
                          read(them(hoursAgo(62), "What a finish!! Did you see the last two minutes?"))});
    chat("+14155550108",
         {me(hoursAgo(90), "Happy to help, good luck with the move!"),
          read(them(hoursAgo(56), "Thanks again for helping with the move on Saturday! Let me "
                                  "buy you a coffee this week ☕️"))});

    // Must not show. A group chat, even with everyone in the address book.
    db.add({.participants = {"+14155550101", "+14155550102", "+14155550113"},
            .displayName = QStringLiteral("Weekend hiking crew"),
            .messages = {me(hoursAgo(30), "I'm in for Saturday!"),
                         read(them(hoursAgo(4), "Great, I'll bring the maps", 1)),
                         them(hoursAgo(2), "Who's driving?", 2)}});
    // Answered.
    chat("+14155550113", {read(them(hoursAgo(20), "Want to grab dinner Thursday?")),
                          me(hoursAgo(19), "Yes! 7pm at Luigi's?")});
    // Answered, then a tapback on the answer: nothing left to reply to.
    chat("+14155550115", {read(them(hoursAgo(10), "See you at 8 then!")), me(hoursAgo(9), "Perfect 👍"),
                          reaction(8.5, "Loved “Perfect 👍”")});
    // The handle holds "chat", which the reader leaves out.
    chat("mia.chatterjee@example.com", {me(hoursAgo(48), "Thanks for the intro!"),
                                        read(them(hoursAgo(7), "Of course! Let me know how the call with "
                                                               "Jordan goes"))});
    // Nobody in the address book.
    chat("+14155550177", {me(hoursAgo(100), "Hi, is the bike still for sale?"),
                          read(them(hoursAgo(9), "Yes it is! Still interested? I could do $120"))});
    // Waiting for almost a week: older than any window the list offers by default.
    chat("+14155550114", {me(hoursAgo(200), "How was the concert?"),
                          read(them(hoursAgo(130), "Amazing! Sending pics soon"))});
    // Generated conversations come after every hand-written one, inside the same transaction.
    if (large)
        addLargeHistory(db, *large, now);
    db.commit();
    // finish() comes after commit().
    db.finish();
}

// ---- A large history ----------------------------------------------------------

const QStringList& sentences() {
    // Twelve texts chosen at random for generated messages; bodies holds their encodings in the
    // same order.
    static const QStringList list = {
        QStringLiteral("ok"),
        QStringLiteral("On my way!"),
        QStringLiteral("Sounds great, see you there"),
        QStringLiteral("Did you see the photos from Saturday? 😂"),
        QStringLiteral("Can you call me when you have a minute?"),
        QStringLiteral("Running a bit late, save me a seat"),
        QStringLiteral("Thanks so much, that really helped"),
        QStringLiteral("What time works for you tomorrow? I'm free after 3 but could also do a quick "
                       "call at lunch if that's easier"),
        QStringLiteral("Happy birthday!! 🎂🎉"),
        QStringLiteral("The kids had a great time, we should do it again soon"),
        QStringLiteral("Here's the address: 1200 Market Street, 4th floor, ring twice"),
        QStringLiteral("haha yes"),
    };
    return list;
}

// Thirty given and thirty family names give 900 combinations before a full name repeats.
const QStringList kGivenNames = {"Ava",    "Liam",  "Zoe",   "Mateo", "Nora",  "Elijah", "Leah", "Ravi",
                                 "Julia",  "Theo",  "Amara", "Felix", "Ines",  "Kenji",  "Lena", "Marco",
                                 "Olivia", "Pavel", "Rosa",  "Tariq", "Vera",  "Wes",    "Yara", "Adrian",
                                 "Bianca", "Caleb", "Dana",  "Emil",  "Freya", "Gabriel"};
const QStringList kFamilyNames = {
    "Adams",    "Becker", "Cho",    "Dubois",   "Evans", "Ferreira", "Garcia", "Hansen", "Ito",   "Jensen",
    "Kowalski", "Lopez",  "Moreau", "Nakamura", "Novak", "Osei",     "Patel",  "Quinn",  "Rossi", "Schmidt",
    "Tanaka",   "Usman",  "Varga",  "Walsh",    "Xu",    "Yilmaz",   "Zimmer", "Bauer",  "Singh", "Okoro"};
// Ten areas of ten thousand numbers each; none is the demo's own 415.
const QList<int> kAreaCodes = {212, 213, 303, 312, 404, 503, 617, 702, 206, 305};
// Ten area codes times ten thousand four-digit endings give each chat index below maximumChats its
// own handle.
static_assert(LargeHistory::maximumChats == 10 * 10000);

// chat 12345 gives "2345".
QString lastFourDigits(int chat) {
    return QStringLiteral("%1").arg(chat % 10000, 4, 10, QLatin1Char('0'));
}

// chat 12345 uses area index 1, which is 213, giving "+12135552345".
QString largeHandle(int chat) {
    return QStringLiteral("+1") + QString::number(kAreaCodes[chat / 10000]) + QStringLiteral("555") +
           lastFourDigits(chat);
}

// How a phone writes the same number on a card.
QString largeCardNumber(int chat) {
    // chat 12345 gives "+1 (213) 555-2345".
    return QStringLiteral("+1 (%1) 555-%2").arg(kAreaCodes[chat / 10000]).arg(lastFourDigits(chat));
}

// Whether a conversation is among the waiting ones: spread evenly over all of them.
bool isWaiting(const LargeHistory& large, int chat) {
    // upTo is floor(c×waiting/chats), and a chat waits where that floor steps up. With 10 chats
    // and 3 waiting, upTo runs 0,0,0,0,1,1,1,2,2,2,3, so chats 3, 6 and 9 wait: exactly
    // waitingSenders of them. qint64 keeps the product from overflowing.
    const auto upTo = [&](qint64 c) { return c * large.waitingSenders / large.chats; };
    return upTo(chat + 1) != upTo(chat);
}

// The waiting senders before `chat`.
int waitingBefore(const LargeHistory& large, int chat) {
    // For a waiting chat, this is its rank among the waiting ones: in the example above, chats 3,
    // 6 and 9 give 0, 1 and 2.
    return int(qint64(chat) * large.waitingSenders / large.chats);
}

// Every part of a total shared as evenly as can be, the first ones taking the rest.
qint64 share(qint64 total, qint64 parts, qint64 index) {
    // 10 shared in 3 parts gives 4, 3, 3.
    return total / parts + (index < total % parts ? 1 : 0);
}

Look largeLook(int index) {
    // Varied enough that no two photos are the same picture.
    const QColor background = QColor::fromHsv((index * 47) % 360, 90, 235);
    const QColor skins[] = {{241, 204, 177}, {214, 164, 122}, {163, 110, 74}, {110, 72, 50}};
    const QColor hairs[] = {{35, 30, 30}, {80, 50, 35}, {150, 70, 40}, {222, 184, 110}, {170, 170, 170}};
    return Look{background, skins[index % 4], hairs[index % 5], index % 2 == 0, index % 3 == 0};
}

void addLargeHistory(ChatDB::Builder& db, const LargeHistory& large, Date now) {
    // A fixed seed, so the same history and now give the same database on every run.
    std::mt19937 random(20240601);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto daysAgo = [now](double days) { return now.addingTimeInterval(-days * 86400.0); };
    // Recent days hold more of the messages, as in a real history.
    const auto historyAge = [&](double newest, double oldest) {
        const double u = unit(random);
        // Squaring u crowds ages toward newest. u = 0.5 lands a quarter of the way, so from 0.05
        // to 400 days that is about 100 days.
        return newest + (oldest - newest) * u * u;
    };
    // Encoded once: the same few texts come back in every conversation.
    QList<QByteArray> bodies;
    // Encoded once per sentence; message() copies the encoding by the same index.
    for (const QString& text : sentences())
        bodies.append(ChatDB::encodeBody(text, ChatDB::BodyFormat::TypedStream));
    const auto message = [&](Date date, bool fromMe) {
        const int pick = int(random() % sentences().size());
        ChatDB::Message result =
            fromMe ? ChatDB::me(date, sentences()[pick]) : ChatDB::them(date, sentences()[pick]);
        result.body = bodies[pick];
        // Generated messages from them are read five minutes after arrival unless they came within
        // the last three hours.
        if (!fromMe && date < now.addingTimeInterval(-3 * 3600))
            result.dateRead = date.addingTimeInterval(300);
        return result;
    };

    for (int chat = 0; chat < large.chats; ++chat) {
        // Messages are spread over the chats with share(), so the counts of all chats add up to
        // large.messages.
        const qint64 count = share(large.messages, large.chats, chat);
        ChatDB::Conversation conversation;
        conversation.participants = {largeHandle(chat)};
        QList<ChatDB::Message>& messages = conversation.messages;
        if (isWaiting(large, chat)) {
            // The waiting messages are shared among waiting senders by rank, so they too add up to
            // the requested total.
            const qint64 waiting =
                share(large.waitingMessages, large.waitingSenders, waitingBefore(large, chat));
            // The one is my answer before their waiting run. When count is too small, history is 0
            // and the chat gets more than its share.
            const qint64 history = std::max<qint64>(count - waiting - 1, 0);
            std::vector<double> waitingAges(size_t(waiting), 0.0);
            for (double& age : waitingAges)
                age = 0.01 + unit(random) * 1.9;
            std::sort(waitingAges.begin(), waitingAges.end(), std::greater<>());
            // My answer falls 0.05 to 2.05 days before the oldest waiting message.
            const double answered = waitingAges.front() + 0.05 + unit(random) * 2.0;
            std::vector<double> historyAges(static_cast<size_t>(history));
            for (double& age : historyAges)
                age = historyAge(answered + 0.01, 400.0);
            std::sort(historyAges.begin(), historyAges.end(), std::greater<>());
            for (const double age : historyAges)
                messages.append(message(daysAgo(age), random() % 2 == 0));
            messages.append(message(daysAgo(answered), true));
            for (const double age : waitingAges)
                messages.append(message(daysAgo(age), false));
        } else {
            // One in three waits for an answer since more than a week: the reader reads
            // them, the number of days leaves them out.
            const bool theirsLast = chat % 3 == 0;
            const double newest = theirsLast ? 8.0 : 0.05;
            // At least one message, even when the share of messages is 0.
            std::vector<double> ages(size_t(std::max<qint64>(count, 1)));
            for (double& age : ages)
                age = historyAge(newest, 400.0);
            std::sort(ages.begin(), ages.end(), std::greater<>());
            for (size_t i = 0; i < ages.size(); ++i) {
                const bool last = i + 1 == ages.size();
                // Only the last sender is fixed: theirs when theirsLast, mine otherwise.
                messages.append(message(daysAgo(ages[i]), last ? !theirsLast : random() % 2 == 0));
            }
        }
        db.add(conversation);
    }
}

// The given name cycles every 30 chats and the family name changes every 30. Chat 31 gives indexes
// 1 and 1, and chat 900 is back to 0 and 0. These cards have a formatted number, no email and no
// drawn portrait.
Person largePerson(int chat) {
    return {kGivenNames[chat % kGivenNames.size()],
            kFamilyNames[(chat / kGivenNames.size()) % kFamilyNames.size()],
            largeHandle(chat),
            largeCardNumber(chat),
            {},
            std::nullopt};
}

// A card for every generated sender; the first waiting senders' with a photo.
void writeLargeAddressBook(const QDir& home, const LargeHistory& large) {
    // The first photos waiting senders each get a file named by rank, photo-0001.vcf onwards.
    // Every other card goes into people.vcf.
    const QDir folder(home.filePath(kGeneratedCards));
    QString cards;
    for (int chat = 0; chat < large.chats; ++chat) {
        const int waitingIndex = waitingBefore(large, chat);
        if (isWaiting(large, chat) && waitingIndex < large.photos) {
            const QByteArray photo =
                DemoFaces::photo(largeLook(waitingIndex), large.photoSize, quint32(chat));
            writeFile(folder.filePath(
                          QStringLiteral("photo-%1.vcf").arg(waitingIndex + 1, 4, 10, QLatin1Char('0'))),
                      card(largePerson(chat), photo).toUtf8());
        } else {
            cards += card(largePerson(chat));
        }
    }
    writeFile(folder.filePath(QStringLiteral("people.vcf")), cards.toUtf8());
}

// All hand-written cards, concatenated into one file.
QByteArray addressBook() {
    QString text;
    for (const Person& person : people())
        text += card(person);
    return text.toUtf8();
}

} // namespace

// Fills zero fields from the others, then checks the filled result. With 2500 messages and
// everything else 0, chats becomes 25. waitingSenders becomes max(25/6, 0) = 4, and
// waitingMessages becomes 12. Chats is capped at maximumChats before waitingSenders is compared
// with it.
LargeHistory LargeHistory::completed() const {
    if (messages < 0 || chats < 0 || waitingSenders < 0 || waitingMessages < 0 || photos < 0)
        throw Error("the numbers of a large history cannot be negative");
    if (photoSize.width() < 1 || photoSize.height() < 1 || photoSize.width() > 20000 ||
        photoSize.height() > 20000)
        throw Error("a photo is between 1 and 20000 pixels wide and high");
    LargeHistory result = *this;
    if (result.chats == 0)
        result.chats =
            int(std::min<qint64>(std::max<qint64>((messages + 99) / 100, waitingSenders), maximumChats));
    // Reached when messages and waitingSenders are both 0; chats then follows photos, with at
    // least one conversation.
    if (result.chats == 0)
        result.chats = std::max(photos, 1);
    if (result.waitingSenders == 0)
        result.waitingSenders = std::max(result.chats / 6, std::min(photos, result.chats));
    if (result.waitingMessages == 0)
        result.waitingMessages = 3 * qint64(result.waitingSenders);
    if (result.chats > maximumChats)
        throw Error(QStringLiteral("at most %1 conversations").arg(maximumChats).toStdString());
    if (result.waitingSenders > result.chats)
        throw Error("more waiting senders than conversations");
    if (result.waitingMessages < result.waitingSenders)
        throw Error("every waiting sender needs at least one waiting message");
    if (result.photos > result.waitingSenders)
        throw Error("more photos than waiting senders");
    return result;
}

// The numbers are checked before prepareFolder runs, so invalid ones throw before anything in the
// folder is removed.
void write(const QString& folder, const Options& options) {
    const std::optional<LargeHistory> large =
        options.large ? std::optional(options.large->completed()) : std::nullopt;
    const QDir home = prepareFolder(folder);
    // Written right after clearing, so a later run will accept this folder.
    writeFile(home.filePath(QString::fromLatin1(markerFileName)),
              "A demo home written by velk-demo-home. Run it again on this folder to refresh it.\n");

    const QString database = home.filePath(kMessagesDatabase);
    if (!QDir().mkpath(QFileInfo(database).absolutePath()))
        throw Error(QStringLiteral("Cannot create the folder of %1").arg(database).toStdString());
    // Only std::runtime_error is converted to Error, keeping its message.
    try {
        writeMessages(database, options.now, large);
    } catch (const std::runtime_error& error) {
        throw Error(error.what());
    }

    // prepareFolder has already removed the cards and probed files, so a run without grants also
    // takes away grants from an earlier run.
    if (!options.grants)
        return;
    writeFile(home.filePath(kAddressBook), addressBook());
    if (large)
        writeLargeAddressBook(home, *large);
    // Their contents are never read; that they open is the grant.
    writeFile(home.filePath(kProbedFiles[0]), QByteArray());
    // A property-list XML document holding an empty dictionary.
    writeFile(home.filePath(kProbedFiles[1]), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                              "<plist version=\"1.0\">\n<dict/>\n</plist>\n");
}

} // namespace DemoHome
