#include "listtabpreview.h"

#include "chatclient.h"
#include "date.h"
#include "messagesfetcher.h"
#include "workspace.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>

namespace {

// phone is written as the card's TEL value and also used as sender and chat identifier in
// waiting(), so both sides carry the identical string.
struct Person {
    const char* given;
    const char* family;
    const char* phone;
    bool photo;
};

// Only the first entry has photo set, so only its card gets a PHOTO line.
const Person people[] = {
    {"Maya", "Okafor", "+15555550101", true},
    {"Jonas", "Berg", "+15555550102", false},
    {"Lucía", "Ferrer", "+15555550103", false},
};

// Draws a 96×96 picture with a vertical gradient and two filled ellipses, then encodes it as PNG
// bytes through an in-memory QBuffer. The second ellipse is centred at y 104 with radius 36, so
// only its top from y 68 falls inside the image.
QByteArray portrait() {
    QImage image(96, 96, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 96);
    sky.setColorAt(0, QColor(0x7f, 0xb8, 0xe8));
    sky.setColorAt(1, QColor(0xf4, 0xc4, 0x9c));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x5a, 0x3e, 0x36));
    painter.drawEllipse(QPointF(48, 40), 20, 22);
    painter.drawEllipse(QPointF(48, 104), 38, 36);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// handleID takes the same value as id; date is now minus minutesAgo×60 seconds, so 14 gives a
// message 840 s old.
Message waiting(std::int64_t id, const QString& sender, double minutesAgo, const QString& text) {
    Message message;
    message.id = id;
    message.attributedBody = text;
    message.handleID = id;
    message.date = Date::now().addingTimeInterval(-minutesAgo * 60);
    message.sender = sender;
    message.chatIdentifier = sender;
    return message;
}

// Ignores its argument and completes at once. Two messages are from the first person, 14 and 12
// minutes ago, one from the second 95 minutes ago, and one from the third 60×26 = 1560 minutes (26
// hours) ago.
QCoro::Task<QList<Message>> waitingMessages(std::int64_t) {
    co_return QList<Message>{
        waiting(1, people[0].phone, 14, QStringLiteral("Are we still on for dinner tonight?")),
        waiting(2, people[0].phone, 12, QStringLiteral("I can book the table for 8 if that works for you")),
        waiting(3, people[1].phone, 95, QStringLiteral("Did you get a chance to look at the slides I sent?")),
        waiting(4, people[2].phone, 60 * 26, QStringLiteral("Happy birthday!! Hope you have a great one")),
    };
}

QCoro::Task<QList<AIReplyOption>> drafts(QList<Message> messages, ConversationStyle) {
    const QString last = messages.isEmpty() ? QString() : messages.last().attributedBody;
    if (last.contains(QLatin1String("dinner")) || last.contains(QLatin1String("table")))
        co_return QList<AIReplyOption>{
            {QStringLiteral("Confirm"), QStringLiteral("yes! 8 works perfectly, see you there")},
            {QStringLiteral("Suggest later"), QStringLiteral("could we make it 8:30? running a bit late")},
            {QStringLiteral("Ask about place"), QStringLiteral("sounds great, which place did you pick?")},
        };
    if (last.contains(QLatin1String("slides")))
        co_return QList<AIReplyOption>{
            {QStringLiteral("Will review"), QStringLiteral("not yet, i'll go through them this afternoon")},
            {QStringLiteral("Looks good"), QStringLiteral("just did, they look great!")},
        };
    co_return QList<AIReplyOption>{
        {QStringLiteral("Thank"), QStringLiteral("thank you so much!!")},
        {QStringLiteral("Make plans"), QStringLiteral("thanks! we should celebrate together soon")},
    };
}

} // namespace

// m_home already exists before the body runs, as a member. The environment is changed first so the
// files and services below, and anything constructed later, see the temporary home.
ListTabPreview::ListTabPreview() {
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QDir(m_home.path()).filePath(QStringLiteral(".config")).toLocal8Bit());
    // Only the folder is created here; nothing in this file writes into it.
    QDir(m_home.path()).mkpath(QStringLiteral("Library/Messages"));
    writeAddressBook();
    installServices();
}

// Each card is vCard 3.0 with CRLF line ends. N is family;given and FN is "given family", because
// %2 is the given name in both. The PNG is inlined as one unfolded base64 line. If book.vcf cannot
// be opened, no address book is written and construction goes on.
void ListTabPreview::writeAddressBook() const {
    const QString folder = QDir(m_home.path()).filePath(QStringLiteral(".local/share/contacts"));
    QDir().mkpath(folder);
    QByteArray cards;
    for (const Person& person : people) {
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        cards += QStringLiteral("N:%1;%2;;;\r\nFN:%2 %1\r\n").arg(person.family, person.given).toUtf8();
        cards += QByteArray("TEL;TYPE=CELL:") + person.phone + "\r\n";
        if (person.photo)
            cards += "PHOTO;ENCODING=b;TYPE=PNG:" + portrait().toBase64() + "\r\n";
        cards += "END:VCARD\r\n";
    }
    QFile file(QDir(folder).filePath(QStringLiteral("book.vcf")));
    if (file.open(QIODevice::WriteOnly))
        file.write(cards);
}

// Replaces the fetcher's read-unreplied function and the chat client's reply generator with the
// functions above. A RecordingWorkspace is registered as the workspace.
void ListTabPreview::installServices() const {
    MessagesFetcher reader;
    reader._fetchReadUnreplied = &waitingMessages;
    Dependencies::set<MessagesFetcherKey>(reader);
    ChatClient chat = ChatClient::test();
    chat.generateReplyOptions = &drafts;
    Dependencies::set<ChatClientKey>(chat);
    Dependencies::set<WorkspaceKey>(std::make_shared<RecordingWorkspace>());
}
