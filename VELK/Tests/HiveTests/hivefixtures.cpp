/*
 * Builds the hive's test world from people and messages. portrait paints a head-and-shoulders
 * picture whose colours depend on the seed, and card turns a Person into vCard 3.0 text. HiveWorld
 * writes every card into the scoped home's address book and puts a fake reader, a
 * MessageGroupsFetcher and a HiveViewModel in place. The reader override is installed before the
 * fetcher is built. answer sets what later fetches read, and fetch also waits for one to finish.
 */
#include "hivefixtures.h"

#include "defaultsclient.h"
#include "messagesextractor.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace HiveFixtures {

QImage portrait(int seed, int size) {
    static const QList<QColor> backgrounds = {QColor(0x8e, 0xc5, 0xfc), QColor(0xf6, 0xd3, 0x65),
                                              QColor(0xa8, 0xe6, 0xcf), QColor(0xfd, 0xa0, 0x85),
                                              QColor(0xc3, 0xb1, 0xe1), QColor(0x9d, 0xd3, 0xa8)};
    static const QList<QColor> skins = {QColor(0xf1, 0xc2, 0x7d), QColor(0xc6, 0x86, 0x42),
                                        QColor(0x8d, 0x55, 0x24), QColor(0xff, 0xdb, 0xac),
                                        QColor(0xe0, 0xac, 0x69)};
    static const QList<QColor> hair = {QColor(0x2c, 0x22, 0x2b), QColor(0x6a, 0x4e, 0x42),
                                       QColor(0xb5, 0x5a, 0x30), QColor(0xe6, 0xce, 0xa8),
                                       QColor(0x3b, 0x30, 0x24)};
    static const QList<QColor> clothes = {QColor(0x34, 0x49, 0x5e), QColor(0xc0, 0x39, 0x2b),
                                          QColor(0x27, 0xae, 0x60), QColor(0x8e, 0x44, 0xad),
                                          QColor(0xf3, 0x9c, 0x12)};
    // Each palette is indexed by (seed * 7 + salt) modulo its size, so different parts vary
    // independently for one seed. For example, seed 2 with salt 3 over five clothes gives (14 + 3)
    // % 5 = 2.
    const auto pick = [seed](const QList<QColor>& colours, int salt) {
        return colours.at((seed * 7 + salt) % colours.size());
    };

    // The image starts uninitialised, but the gradient fill below covers every pixel before
    // anything else is drawn.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;

    // The light centre sits up and to the left, and the radius is the full side. Corners therefore
    // fade towards the darker end colour.
    QRadialGradient light(QPointF(s * 0.3, s * 0.25), s);
    light.setColorAt(0, pick(backgrounds, 0).lighter(130));
    light.setColorAt(1, pick(backgrounds, 0).darker(115));
    painter.fillRect(image.rect(), light);

    // Shapes are drawn back to front: shoulders, neck, the back of the hair, the face, then a
    // lens-shaped fringe over the brow. Each later shape covers the earlier ones.
    painter.setPen(Qt::NoPen);
    painter.setBrush(pick(clothes, 3));
    painter.drawEllipse(QRectF(s * 0.12, s * 0.72, s * 0.76, s * 0.6));
    painter.setBrush(pick(skins, 1).darker(110));
    painter.drawRect(QRectF(s * 0.43, s * 0.58, s * 0.14, s * 0.18));
    painter.setBrush(pick(hair, 2));
    painter.drawEllipse(QRectF(s * 0.29, s * 0.17, s * 0.42, s * 0.42));
    painter.setBrush(pick(skins, 1));
    painter.drawEllipse(QRectF(s * 0.32, s * 0.25, s * 0.36, s * 0.4));
    painter.setBrush(pick(hair, 2));
    QPainterPath fringe;
    fringe.moveTo(s * 0.31, s * 0.36);
    fringe.quadTo(s * 0.5, s * 0.12, s * 0.69, s * 0.36);
    fringe.quadTo(s * 0.5, s * 0.26, s * 0.31, s * 0.36);
    painter.drawPath(fringe);
    return image;
}

QString card(const Person& person) {
    // N holds the family name then the given name, and FN holds them in reverse. %2 is used twice,
    // and each line ends in CRLF as vCard expects.
    QString text =
        QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:%1;%2;;;\r\nFN:%2 %1\r\nTEL;TYPE=CELL:%3\r\n")
            .arg(person.family, person.given, person.phone);
    if (person.photo) {
        // The photo is encoded as PNG into memory through a QBuffer. Base64 keeps the card text
        // Latin-1.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        person.photo->save(&buffer, "PNG");
        text += QStringLiteral("PHOTO;ENCODING=b;TYPE=PNG:") + QString::fromLatin1(png.toBase64()) +
                QStringLiteral("\r\n");
    }
    return text + QStringLiteral("END:VCARD\r\n");
}

HiveWorld::HiveWorld(const QList<Person>& people)
    : m_reader(std::make_shared<GroupingFixtures::FakeReader>()) {
    // Stored defaults are wiped first, so nothing saved by an earlier world carries into this one.
    Dependencies::get<DefaultsKey>()->removeAll();
    QString book;
    for (const Person& person : people)
        book += card(person);
    GroupingFixtures::writeAddressBook(m_home, book);
    // This creates the folder that the fetcher reaches as "~/Library/Messages/".
    m_home.makePath(QStringLiteral("Library/Messages"));

    MessagesFetcher reader = GroupingFixtures::makeFetcher(m_reader);
    // Opening a conversation is the real reader's: it prints and hands the link to the workspace.
    reader._openConversation = [](const QString& id) { MessagesExtractor().openConversation(id); };
    // The reader override must be in the registry before the grouping service below is
    // constructed.
    m_readerOverride.emplace(std::move(reader));
    m_fetcher = std::make_unique<MessageGroupsFetcher>(QStringLiteral("~/Library/Messages/"), 0.05);
    m_fetcherOverride.emplace(m_fetcher.get());
    m_viewModel = std::make_unique<HiveViewModel>();
}

// Teardown runs in the reverse order of construction: the view model goes first, then the registry
// entry for the fetcher, then the fetcher itself.
HiveWorld::~HiveWorld() {
    m_viewModel.reset();
    m_fetcherOverride.reset();
    m_fetcher.reset();
}

void HiveWorld::answer(const QList<Message>& messages) {
    // The list is captured by value, and the argument is ignored. Every later read therefore
    // returns the same messages until answer is called again.
    m_reader->answer = [messages](std::int64_t) { return messages; };
}

void HiveWorld::fetch(const QList<Message>& messages) {
    answer(messages);
    TestSupport::await(m_fetcher->fetchMessageGroups());
}

} // namespace HiveFixtures
