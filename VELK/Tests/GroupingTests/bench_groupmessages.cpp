// Grouping 10,000 waiting messages against an address book of 5,000 cards, all on
// the calling thread as the grouping service does it after every fetch: the
// dismissed-message filter, one address-book look-up per message, the grouping and
// the trim.
//
// The book: 5,000 cards, each with a mobile number, every third with a second
// (office) number, each with an e-mail address, 300 with a photo. The messages:
// 2,000 senders writing 5 messages each, oldest first as the reader returns them;
// 1,600 senders write from a card's number, 200 from a card's e-mail address and
// 200 from numbers no card holds (sharing their last digits with cards' numbers);
// every 20th message is a reaction; 500 of the messages were dismissed earlier.
//
// Run: bench_groupmessages --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "messagegroupsfetcher.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kCards = 5000;
constexpr int kPhotoEvery = kCards / 300;
constexpr int kSenders = 2000;
constexpr int kMessagesPerSender = 5;
constexpr int kPhoneSenders = 1600;
constexpr int kEmailSenders = 200;

QString digits(int i) {
    return QStringLiteral("%1%2").arg(200 + i / 100).arg(i % 10000, 4, 10, QLatin1Char('0'));
}

// How a card writes a number, and how the Messages database writes the same one.
QString cardNumber(int i) {
    const QString d = digits(i);
    return QStringLiteral("+1 (555) %1-%2").arg(d.left(3), d.mid(3));
}
QString handleNumber(int i) {
    return QStringLiteral("+1555") + digits(i);
}
QString email(int i) {
    return QStringLiteral("person%1@example.com").arg(i);
}

QByteArray photo() {
    // A thumbnail as address books keep them.
    QImage image(160, 160, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, (x * y) % 256));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data().toBase64();
}

QByteArray book() {
    const QByteArray picture = photo();
    QByteArray text;
    for (int i = 0; i < kCards; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        text += "N:Family" + n + ";Given" + n + ";;;\r\nFN:Given" + n + " Family" + n + "\r\n";
        text += "TEL;TYPE=CELL:" + cardNumber(i).toUtf8() + "\r\n";
        if (i % 3 == 0)
            text += "TEL;TYPE=WORK:+1 (555) 0" + QByteArray::number(100 + i % 900) + "-0000\r\n";
        text += "EMAIL;TYPE=INTERNET:" + email(i).toUtf8() + "\r\n";
        if (i % kPhotoEvery == 0) {
            QByteArray line = "PHOTO;ENCODING=b;TYPE=PNG:" + picture;
            for (qsizetype at = 75; at < line.size(); at += 77)
                line.insert(at, "\r\n ");
            text += line + "\r\n";
        }
        text += "END:VCARD\r\n";
    }
    return text;
}

QString sender(int s) {
    // Spread over the whole book rather than its first cards.
    const int card = (s * 2) % kCards;
    if (s < kPhoneSenders)
        return handleNumber(card);
    if (s < kPhoneSenders + kEmailSenders)
        return email(card + 1);
    return QStringLiteral("+1666") + digits(card); // nobody's number, a card's last digits
}

QList<Message> waitingMessages() {
    QList<Message> messages;
    messages.reserve(kSenders * kMessagesPerSender);
    std::int64_t id = 1;
    for (int round = 0; round < kMessagesPerSender; ++round) {
        for (int s = 0; s < kSenders; ++s, ++id) {
            Message message;
            message.id = id;
            message.attributedBody = QStringLiteral("message %1").arg(id);
            message.handleID = s + 1;
            message.date = Date(700000000.0 + double(id));
            message.sender = sender(s);
            message.chatIdentifier = message.sender;
            message.associatedMessageType = id % 20 == 0 ? 2000 : 0;
            messages.append(message);
        }
    }
    return messages;
}

// A home of its own (address book, settings, an empty Messages folder), so the
// benchmark reads and writes nothing of the user's.
struct Setup {
    Setup() {
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(".config").toLocal8Bit());
        qunsetenv("VELK_CONTACTS_DIR");
        QDir(home.path()).mkpath("Library/Messages");
        QDir(home.path()).mkpath(".local/share/contacts");
        QFile file(QDir(home.path()).filePath(".local/share/contacts/book.vcf"));
        file.open(QIODevice::WriteOnly);
        file.write(book());
        file.close();
        messages = waitingMessages();
    }
    QTemporaryDir home;
    QList<Message> messages;
};

Setup& setup() {
    static Setup instance;
    return instance;
}

void BM_GroupMessages(benchmark::State& state) {
    const QList<Message>& messages = setup().messages;
    MessageGroupsFetcher fetcher;
    QList<std::int64_t> dismissed;
    for (std::int64_t id = 7; dismissed.size() < 500; id += 20)
        dismissed.append(id);
    // Only remembered here: the fetch it starts would wait for an event loop that never runs.
    fetcher.dismissMessages(dismissed);
    // The book is parsed once per process; the benchmark measures every later fetch.
    const QList<MessageGroup> first = fetcher.groupMessages(messages);
    state.counters["groups"] = double(first.size());
    for (auto _ : state) {
        QList<MessageGroup> groups = fetcher.groupMessages(messages);
        benchmark::DoNotOptimize(groups);
    }
}
BENCHMARK(BM_GroupMessages)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setup();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
