#include "testsupport.h"
#include "vcardreader.h"

#include <QFile>
#include <QImage>
#include <QRandomGenerator>

using namespace Contacts;

namespace {

QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(VCARD_DATA_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// One line per contact: "given|family|numbers|addresses|photo", the photo as its
// decoded size or "-".
QStringList summary(const QList<Contact>& contacts) {
    QStringList lines;
    for (const Contact& contact : contacts) {
        QStringList numbers;
        for (const PhoneNumber& number : contact.phoneNumbers)
            numbers.append(number.stringValue);
        lines.append(
            QStringList{contact.givenName, contact.familyName, numbers.join(QLatin1Char(',')),
                        contact.emailAddresses.join(QLatin1Char(',')),
                        contact.imageData ? QString::number(contact.imageData->size()) : QStringLiteral("-")}
                .join(QLatin1Char('|')));
    }
    return lines;
}

} // namespace

class VCardReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTheCardsOfEachVersion_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected");
        const QString photo = QString::number(QByteArray::fromBase64(fixture("photo.b64")).size());
        QTest::newRow("3.0: folding, parameters, groups, escapes, FN without N")
            << "book-30.vcf"
            << QStringList{
                   "Alice|Appleseed|+1 (555) 010-0100,+1 555 010 0101,555.010.0102|alice@example.com|" +
                       photo,
                   "Bob|O'Brien, "
                   "Jr.||bob.obrien.with.a.very.long.address.that.gets.folded@mail.example.org|-",
                   "Acme Tools Ltd.||+44 20 7946 0000||-"};
        QTest::newRow("2.1: quoted-printable, charsets, bare parameters, base64 photo")
            << "legacy-21.vcf"
            << QStringList{"Jörg|Müller|+49 171 2345678,030 1234567||73",
                           "François|Garçon|(555) 010-0200 x12|Francois@Example.FR|-"};
        QTest::newRow("4.0: tel URIs, data URI photo, UTF-8")
            << "modern-40.vcf"
            << QStringList{"Yuki|Nakamura|+1-555-010-0300;ext=12,+81-3-1234-5678|yuki@example.jp|" + photo,
                           "Zoë|Łukasiewicz||zoe@example.pl,ZOE@work.example.pl|-",
                           "Dr. Single Name||1-800-FLOWERS||-"};
    }
    void readsTheCardsOfEachVersion() {
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        const VCardReader::Result result = VCardReader::read(fixture(file));
        QCOMPARE(summary(result.contacts), expected);
        QCOMPARE(result.skippedCards, 0);
        QCOMPARE(result.droppedProperties, 0);
    }

    void photosAreTheImagesTheCardsHold() {
        const auto result = VCardReader::read(fixture("legacy-21.vcf"));
        const QImage image = QImage::fromData(*result.contacts[0].imageData);
        QCOMPARE(image.size(), QSize(3, 2));
        QCOMPARE(QColor(image.pixel(0, 0)), QColor(30, 200, 30));
    }

    void malformedCardsDoNotCostTheOthers() {
        const VCardReader::Result result = VCardReader::read(fixture("malformed.vcf"));
        // The card without END is skipped; the broken note and the bad photo are
        // lost, the rest of their cards is kept; a stray continuation line glued onto
        // END and garbage between cards are ignored.
        QCOMPARE(summary(result.contacts),
                 (QStringList{"Broken|Folding|+1 555 010 0901||-", "Bad|Photo||bad.photo@example.com|-",
                              "Lucy|Last|+1 555 010 0902||-"}));
        QCOMPARE(result.skippedCards, 1);
        QCOMPARE(result.droppedProperties, 1);
    }

    void lineEndings_data() {
        QTest::addColumn<QByteArray>("separator");
        QTest::newRow("CRLF") << QByteArray("\r\n");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR") << QByteArray("\r");
    }
    void lineEndings() {
        QFETCH(QByteArray, separator);
        const QByteArray data = QByteArrayList{"BEGIN:VCARD", "N:Doe;Jane",  "TEL:+1 555 010", " 0100",
                                               "END:VCARD",   "BEGIN:VCARD", "FN:Second",      "END:VCARD"}
                                    .join(separator);
        QCOMPARE(summary(VCardReader::read(data).contacts),
                 (QStringList{"Jane|Doe|+1 555 0100100||-", "Second||||-"}));
    }

    void textDetails_data() {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QString>("expected");
        QTest::newRow("byte-order mark, lower-case names")
            << QByteArray("\xEF\xBB\xBF"
                          "begin:vcard\nn:Doe;Jane\nend:vcard\n")
            << "Jane|Doe|||-";
        QTest::newRow("undeclared Windows code page")
            << QByteArray("BEGIN:VCARD\nN:M\xFCller;J\xF6rg\nEND:VCARD\n") << "Jörg|Müller|||-";
        QTest::newRow("quoted parameter holding ':' and ';'")
            << QByteArray("BEGIN:VCARD\nN:Doe;Jane\nEMAIL;X-LABEL=\"a:b;c\":jane@example.com\nEND:VCARD\n")
            << "Jane|Doe||jane@example.com|-";
        QTest::newRow("mailto and blank values")
            << QByteArray("BEGIN:VCARD\nFN:X\nEMAIL:mailto:x@example.com\nEMAIL:   \nTEL:\nEND:VCARD\n")
            << "X|||x@example.com|-";
        QTest::newRow("first readable photo wins")
            << QByteArray("BEGIN:VCARD\nFN:P\nPHOTO;VALUE=uri:https://example.com/p.jpg\nPHOTO:data:image/"
                          "png;base64,AAEC\n"
                          "PHOTO:data:image/png;base64,AwQF\nEND:VCARD\n")
            << "P||||3";
        QTest::newRow("quoted-printable soft break before END stays out of END")
            << QByteArray("BEGIN:VCARD\nFN;QUOTED-PRINTABLE:Ann=\nEND:VCARD\n") << "Ann=||||-";
    }
    void textDetails() {
        QFETCH(QByteArray, card);
        QFETCH(QString, expected);
        QCOMPARE(summary(VCardReader::read(card).contacts), QStringList{expected});
    }

    void oversizedAndDeeplyFoldedValues() {
        // A photo longer than the line limit, folded into many short lines, is dropped
        // with nothing of it kept; the card's other fields and the next card stay.
        QByteArray data = "BEGIN:VCARD\r\nN:Big;Photo\r\nPHOTO;ENCODING=b:";
        const QByteArray chunk = QByteArray("QUJD").repeated(18);
        data.reserve(VCardReader::maximumLineLength + 1024 * 1024);
        for (qsizetype unfolded = 0; unfolded < VCardReader::maximumLineLength + 4096;
             unfolded += chunk.size())
            data += chunk + "\r\n ";
        data += "QUJD\r\nTEL:+1 555 010 0100\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Next\r\nEND:VCARD\r\n";
        const auto big = VCardReader::read(data);
        QCOMPARE(summary(big.contacts), (QStringList{"Photo|Big|+1 555 010 0100||-", "Next||||-"}));
        QCOMPARE(big.droppedProperties, 1);

        // Folding a short value into 200,000 one-character lines is still one value.
        QByteArray folded = "BEGIN:VCARD\nFN:";
        for (int i = 0; i < 200000; ++i)
            folded += "a\n ";
        folded += "z\nEND:VCARD\n";
        const auto many = VCardReader::read(folded);
        QCOMPARE(many.contacts.size(), 1);
        QCOMPARE(many.contacts[0].givenName.size(), 200001);
    }

    void binaryGarbageIsSurvived() {
        QRandomGenerator random(4711);
        for (int round = 0; round < 50; ++round) {
            QByteArray data(64 * 1024, Qt::Uninitialized);
            for (char& c : data)
                c = char(random.bounded(256));
            // Real card syntax scattered through it, so the parser walks its paths.
            for (int i = 0; i < 40; ++i) {
                static const QByteArrayList pieces{
                    "BEGIN:VCARD\r\n",   "END:VCARD\n", "N:a;b\n",           "TEL:+1\n", "\n ",
                    "PHOTO;ENCODING=b:", "=\n",         "QUOTED-PRINTABLE:", "data:",    "\""};
                const QByteArray& piece = pieces[random.bounded(int(pieces.size()))];
                data.replace(random.bounded(int(data.size() - piece.size())), piece.size(), piece);
            }
            const auto result = VCardReader::read(data);
            QVERIFY(result.contacts.size() <= 40);
        }
        QVERIFY(VCardReader::read(QByteArray()).contacts.isEmpty());
    }
};

VELK_TEST_MAIN(VCardReaderTest)
#include "tst_vcardreader.moc"
