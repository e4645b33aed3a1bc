/*
 * Exercises VCardReader::read on fixture files and inline byte strings, checking the contacts it
 * returns, its counts of skipped cards and dropped properties, and its blank flag. Helpers in the
 * anonymous namespace load fixtures from VCARD_DATA_DIR, flatten each contact into one line so
 * expectations compare as plain string lists, and re-encode UTF-8 text into other Unicode
 * encodings with or without a byte-order mark. Each data-driven slot pairs a `_data` function that
 * builds named rows with a test function that fetches the row's columns by name, so column names
 * and types must match between the two. Other slots probe photos, malformed cards, huge or deeply
 * folded values and random binary data.
 */
#include "testsupport.h"
#include "vcardreader.h"

#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QStringEncoder>

using namespace Contacts;

namespace {

// Reads the whole fixture; qFatal stops the run so a missing file cannot pass as empty input
// compared against an empty expectation.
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
        // Fields are joined with '|' and multi-valued ones with ','; an empty list leaves an empty
        // field, so a card with only FN:Second flattens to "Second||||-".
        lines.append(
            QStringList{contact.givenName, contact.familyName, numbers.join(QLatin1Char(',')),
                        contact.emailAddresses.join(QLatin1Char(',')),
                        contact.imageData ? QString::number(contact.imageData->size()) : QStringLiteral("-")}
                .join(QLatin1Char('|')));
    }
    return lines;
}

// Round-trips the UTF-8 bytes through QString into the target encoding; with WriteBom the encoder
// prepends a mark, so adding two results puts the second mark mid-file.
QByteArray encoded(const QByteArray& utf8, QStringConverter::Encoding encoding, bool byteOrderMark) {
    QStringEncoder encoder(encoding, byteOrderMark ? QStringConverter::Flag::WriteBom
                                                   : QStringConverter::Flag::Default);
    return encoder.encode(QString::fromUtf8(utf8));
}

// No value may keep a line end's CR, whatever the file's line ends.
bool holdsCarriageReturn(const QList<Contact>& contacts) {
    // Only the five summarized fields are searched, so a CR kept in any other contact data would
    // go unnoticed here.
    for (const QString& line : summary(contacts)) {
        if (line.contains(QLatin1Char('\r')))
            return true;
    }
    return false;
}

} // namespace

class VCardReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row names a fixture and the expected summary lines in card order; cards that embed the
    // shared photo expect the byte size of photo.b64 once decoded, so changing that file shifts
    // four rows at once.
    void readsTheCardsOfEachVersion_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected");
        const QString photo = QString::number(QByteArray::fromBase64(fixture("photo.b64")).size());
        // The third card expects "Acme Tools Ltd." as given name with an empty family name,
        // showing that a name found only in FN lands in givenName.
        QTest::newRow("3.0: folding, parameters, groups, escapes, FN without N")
            << "book-30.vcf"
            << QStringList{
                   "Alice|Appleseed|+1 (555) 010-0100,+1 555 010 0101,555.010.0102|alice@example.com|" +
                       photo,
                   "Bob|O'Brien, "
                   "Jr.||bob.obrien.with.a.very.long.address.that.gets.folded@mail.example.org|-",
                   "Acme Tools Ltd.||+44 20 7946 0000||-"};
        // This row's photo expects a fixed 73 bytes rather than the shared size;
        // photosAreTheImagesTheCardsHold decodes this same first card's photo.
        QTest::newRow("2.1: quoted-printable, charsets, bare parameters, base64 photo")
            << "legacy-21.vcf"
            << QStringList{"Jörg|Müller|+49 171 2345678,030 1234567||73",
                           "François|Garçon|(555) 010-0200 x12|Francois@Example.FR|-"};
        // The second card keeps both email addresses in card order and with their original letter
        // case.
        QTest::newRow("4.0: tel URIs, data URI photo, UTF-8")
            << "modern-40.vcf"
            << QStringList{"Yuki|Nakamura|+1-555-010-0300;ext=12,+81-3-1234-5678|yuki@example.jp|" + photo,
                           "Zoë|Łukasiewicz||zoe@example.pl,ZOE@work.example.pl|-",
                           "Dr. Single Name||1-800-FLOWERS||-"};
        // The family name of the last card holds a character outside the Basic Multilingual Plane,
        // so it must survive as a surrogate pair.
        QTest::newRow("2.1 in UTF-16 LE with a byte-order mark, folded photo, surrogate pairs")
            << "utf16le-bom-21.vcf"
            << QStringList{
                   "Anneliese|Weiß|+49 30 901820,+49 151 2345 6789|anneliese@gaertnerei-weiss.example|" +
                       photo,
                   "花子|𠮷田|03-1234-5678|hanako@example.jp|-"};
        QTest::newRow("3.0 in UTF-16 BE with a byte-order mark, escapes, folded address, company by FN")
            << "utf16be-bom-30.vcf"
            << QStringList{"Ståle|Ødegård, Sr.|+47 22 12 34 56,22 98 76 54|"
                           "stale.odegard.with.a.long.address@posten.example.no|-",
                           "Fjord Fisk AS|||post@fjordfisk.example|-"};
        // The last expected line starts with '|': a one-part N gives only a family name and leaves
        // the given name empty.
        QTest::newRow("3.0 with CR CR LF line ends: folded values, photo, name only in FN, one-part N")
            << "crcrlf-30.vcf"
            << QStringList{"Marisol|Rivera|(555) 010-0400,+1 555 010 "
                           "0401|marisol.rivera.has.a.rather.long.mailbox@example-mail.com|" +
                               photo,
                           "Corner Bakery & Café on Fifth Avenue at Eighty-Sixth Street, "
                           "Manhattan||555-010-0402|orders@cornerbakery.example|-",
                           "|Oyelaran|+234 803 555 0403||-"};
    }
    // Well-formed fixtures must lose nothing, so any card skipped or property dropped fails the
    // row even when the summary matches.
    void readsTheCardsOfEachVersion() {
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        const VCardReader::Result result = VCardReader::read(fixture(file));
        QCOMPARE(summary(result.contacts), expected);
        QCOMPARE(result.skippedCards, 0);
        QCOMPARE(result.droppedProperties, 0);
    }

    // Decoding with QImage and checking a 3×2 size and the top-left colour proves imageData holds
    // the decoded picture, not the still-encoded text.
    void photosAreTheImagesTheCardsHold() {
        const auto result = VCardReader::read(fixture("legacy-21.vcf"));
        const QImage image = QImage::fromData(*result.contacts[0].imageData);
        QCOMPARE(image.size(), QSize(3, 2));
        QCOMPARE(QColor(image.pixel(0, 0)), QColor(30, 200, 30));
    }

    // The expected counts are exactly one skipped card and one dropped property.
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
    // Lines are joined by the row's separator, and " 0100" starts with a space, so unfolding drops
    // the break and that one space: "+1 555 010" and "0100" give "+1 555 0100100" for every
    // separator.
    void lineEndings() {
        QFETCH(QByteArray, separator);
        const QByteArray data = QByteArrayList{"BEGIN:VCARD", "N:Doe;Jane",  "TEL:+1 555 010", " 0100",
                                               "END:VCARD",   "BEGIN:VCARD", "FN:Second",      "END:VCARD"}
                                    .join(separator);
        QCOMPARE(summary(VCardReader::read(data).contacts),
                 (QStringList{"Jane|Doe|+1 555 0100100||-", "Second||||-"}));
    }

    void encodings_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("expected");
        // N lists family then given, while the summary puts the given name first, hence
        // "Zoë|Łukasiewicz" in zoe.
        const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Łukasiewicz;Zoë;;;\r\nTEL:+48 22 555 "
                                "0100\r\nEMAIL:zoe@example.pl\r\nEND:VCARD\r\n";
        const QString zoe = "Zoë|Łukasiewicz|+48 22 555 0100|zoe@example.pl|-";
        using E = QStringConverter;
        QTest::newRow("UTF-8") << card << QStringList{zoe};
        QTest::newRow("UTF-8 with a byte-order mark") << encoded(card, E::Utf8, true) << QStringList{zoe};
        QTest::newRow("UTF-16 LE with a byte-order mark")
            << encoded(card, E::Utf16LE, true) << QStringList{zoe};
        QTest::newRow("UTF-16 BE with a byte-order mark")
            << encoded(card, E::Utf16BE, true) << QStringList{zoe};
        // Without a mark the reader must recognise UTF-16 from the bytes alone, in either byte
        // order.
        QTest::newRow("UTF-16 LE without a byte-order mark")
            << encoded(card, E::Utf16LE, false) << QStringList{zoe};
        QTest::newRow("UTF-16 BE without a byte-order mark")
            << encoded(card, E::Utf16BE, false) << QStringList{zoe};
        // Mostly kanji: few units have a zero byte, but the card's first line does.
        const QByteArray japanese = "BEGIN:VCARD\nN:山田;太郎;;;\nFN:山田 太郎\nORG:株式会社山田商店\nNOTE:" +
                                    QByteArray("東京都千代田区の本店にて。").repeated(200) +
                                    "\nTEL:090-1234-5678\nEND:VCARD\n";
        QTest::newRow("UTF-16 LE without a mark, mostly kanji")
            << encoded(japanese, E::Utf16LE, false) << QStringList{"太郎|山田|090-1234-5678||-"};
        // The data begins with text that is no card, so detection and parsing cannot assume the
        // input starts with BEGIN.
        QTest::newRow("UTF-16 BE without a mark, a title line before the cards")
            << encoded("連絡先一覧\n" + card, E::Utf16BE, false) << QStringList{zoe};
        // Once the file is read as UTF-16 its plain values are text already; only the
        // bytes of quoted-printable values are in the declared character set.
        QTest::newRow("UTF-16 with character sets declared")
            << encoded("BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:Müller;Jörg\r\n"
                       "EMAIL;CHARSET=UTF-16:jorg@example.de\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:2.1\r\n"
                       "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Gar=C3=A7on;Fran=C3=A7ois\r\nEND:VCARD\r\n",
                       E::Utf16LE, true)
            << QStringList{"Jörg|Müller||jorg@example.de|-", "François|Garçon|||-"};
        // Long enough that the file is not read in one piece: no pair may be torn apart.
        const QByteArray outsideThePlane = QByteArray("𠮷").repeated(50000);
        QTest::newRow("UTF-16 BE, a long value of surrogate pairs")
            << encoded("BEGIN:VCARD\nN:" + outsideThePlane + "\nEND:VCARD\n", E::Utf16BE, true)
            << QStringList{"|" + QString::fromUtf8(outsideThePlane) + "|||-"};
        // The second copy's mark sits right before its BEGIN line; both copies must still be read,
        // giving two identical contacts.
        QTest::newRow("two exports joined, each with its byte-order mark")
            << encoded(card, E::Utf8, true) + encoded(card, E::Utf8, true) << QStringList{zoe, zoe};
    }
    void encodings() {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, expected);
        const VCardReader::Result result = VCardReader::read(data);
        QCOMPARE(summary(result.contacts), expected);
        QCOMPARE(result.skippedCards, 0);
        QCOMPARE(result.droppedProperties, 0);
    }

    // blank is true only for rows holding nothing but marks, line ends and whitespace; the
    // zero-byte row expects false, so zeros count as content.
    void hostileEncodingsAndLineEnds_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("blank");
        const QByteArray card = "BEGIN:VCARD\r\nN:Doe;Jane\r\nTEL:+1 555 010 0100\r\nEND:VCARD\r\n";
        const QStringList jane{"Jane|Doe|+1 555 010 0100||-"};
        using E = QStringConverter;
        // One stray byte after whole UTF-16 units must not cost the card; 'B' and "\x42" are the
        // same byte value in both rows.
        QTest::newRow("UTF-16 LE of odd length") << encoded(card, E::Utf16LE, true) + "B" << jane << false;
        QTest::newRow("UTF-16 BE of odd length, no mark")
            << encoded(card, E::Utf16BE, false) + "\x42" << jane << false;
        // chopped(1) removes the last byte, cutting the final pair short; Jane's card ahead of it
        // must still come through unchanged.
        QTest::newRow("UTF-16 LE cut inside a surrogate pair")
            << encoded(card + "FN:𠮷", E::Utf16LE, true).chopped(1) << jane << false;
        // A mark with no content at all yields no contacts and counts as blank.
        QTest::newRow("UTF-16 LE mark only") << QByteArray("\xFF\xFE") << QStringList{} << true;
        QTest::newRow("UTF-16 BE mark only") << QByteArray("\xFE\xFF") << QStringList{} << true;
        QTest::newRow("UTF-8 mark only") << QByteArray("\xEF\xBB\xBF") << QStringList{} << true;
        QTest::newRow("marks and line ends only")
            << QByteArray("\xEF\xBB\xBF\r\r\n\n \t\r\xEF\xBB\xBF\n") << QStringList{} << true;
        // Lone surrogate units are spliced in as raw bytes between encoded pieces; the card is
        // still kept whole and its telephone number read.
        QTest::newRow("UTF-16 with unpaired surrogates")
            << encoded("BEGIN:VCARD\r\nN:", E::Utf16LE, true) + QByteArray("\x00\xD8", 2) +
                   encoded("Doe;Jane\r\nNOTE:", E::Utf16LE, false) + QByteArray("\x00\xDC", 2) +
                   encoded("\r\nTEL:+1 555 010 0100\r\nEND:VCARD\r\n", E::Utf16LE, false)
            << QStringList{"Jane|\xEF\xBF\xBD"
                           "Doe|+1 555 010 0100||-"}
            << false;
        QTest::newRow("mixed line ends in one card")
            << QByteArray("BEGIN:VCARD\rN:Doe;Jane\r\r\nFN:Jane Doe\nTEL:+1 555 01\r\r\r\n 0 0100\r\n"
                          "EMAIL:jane@\r example.com\r\n\rEND:VCARD\n\r\nBEGIN:VCARD\r\r\nFN:Solo\r\r\r\r\r"
                          "\nEND:VCARD")
            << QStringList{"Jane|Doe|+1 555 010 0100|jane@example.com|-", "Solo||||-"} << false;
        // 4096 zero bytes give no contacts but are not blank.
        QTest::newRow("only zero bytes") << QByteArray(4096, '\0') << QStringList{} << false;
        // A file whose tail a crash left zero-filled: as many zeros at odd places as a
        // UTF-16 file would hold, but as many at even places too; the card is still UTF-8.
        QTest::newRow("a card, then zero bytes") << card + QByteArray(4096, '\0') << jane << false;
        // A run of 1 << 20 CRs, one mebibyte of empty lines, must end in no contacts and blank.
        QTest::newRow("only CRs") << QByteArray(1 << 20, '\r') << QStringList{} << true;
    }
    void hostileEncodingsAndLineEnds() {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, expected);
        QFETCH(bool, blank);
        const VCardReader::Result result = VCardReader::read(data);
        QCOMPARE(summary(result.contacts), expected);
        QCOMPARE(result.blank, blank);
        // Checked after every row: however the line ends mix, no summarized value may keep a CR.
        QVERIFY(!holdsCarriageReturn(result.contacts));
    }

    void textDetails_data() {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QString>("expected");
        // The mark before the first line and lower-case BEGIN, N and END must all still be
        // recognised.
        QTest::newRow("byte-order mark, lower-case names")
            << QByteArray("\xEF\xBB\xBF"
                          "begin:vcard\nn:Doe;Jane\nend:vcard\n")
            << "Jane|Doe|||-";
        // Bytes that are not valid UTF-8, with no CHARSET given, must come out as the umlauts the
        // expected line shows.
        QTest::newRow("undeclared Windows code page")
            << QByteArray("BEGIN:VCARD\nN:M\xFCller;J\xF6rg\nEND:VCARD\n") << "Jörg|Müller|||-";
        // The ':' and ';' inside the quoted parameter value must not split the line, or the
        // address would be cut.
        QTest::newRow("quoted parameter holding ':' and ';'")
            << QByteArray("BEGIN:VCARD\nN:Doe;Jane\nEMAIL;X-LABEL=\"a:b;c\":jane@example.com\nEND:VCARD\n")
            << "Jane|Doe||jane@example.com|-";
        // The mailto: prefix is stripped, and a whitespace-only EMAIL and an empty TEL add no
        // entries, leaving one address and no numbers.
        QTest::newRow("mailto and blank values")
            << QByteArray("BEGIN:VCARD\nFN:X\nEMAIL:mailto:x@example.com\nEMAIL:   \nTEL:\nEND:VCARD\n")
            << "X|||x@example.com|-";
        // The first PHOTO is only a URI and yields nothing; the second's four base64 characters
        // decode to 3 bytes, and the third is ignored once a photo is held.
        QTest::newRow("first readable photo wins")
            << QByteArray("BEGIN:VCARD\nFN:P\nPHOTO;VALUE=uri:https://example.com/p.jpg\nPHOTO:data:image/"
                          "png;base64,AAEC\n"
                          "PHOTO:data:image/png;base64,AwQF\nEND:VCARD\n")
            << "P||||3";
        // The trailing '=' must not pull the END line into the value: FN keeps "Ann=" as written
        // and the card still closes.
        QTest::newRow("quoted-printable soft break before END stays out of END")
            << QByteArray("BEGIN:VCARD\nFN;QUOTED-PRINTABLE:Ann=\nEND:VCARD\n") << "Ann=||||-";
    }
    void textDetails() {
        QFETCH(QByteArray, card);
        QFETCH(QString, expected);
        QCOMPARE(summary(VCardReader::read(card).contacts), QStringList{expected});
    }

    void oversizedAndDeeplyFoldedValues_data() {
        QTest::addColumn<bool>("utf16");
        QTest::newRow("UTF-8") << false;
        QTest::newRow("UTF-16") << true;
    }
    void oversizedAndDeeplyFoldedValues() {
        QFETCH(bool, utf16);
        // Every case runs twice, as the given UTF-8 bytes and as UTF-16 LE with a mark, so limits
        // must hold in both paths.
        const auto asWritten = [utf16](QByteArray data) {
            return utf16 ? encoded(data, QStringConverter::Utf16LE, true) : data;
        };
        // A photo longer than the line limit, folded into many short lines, is dropped
        // with nothing of it kept; the card's other fields and the next card stay.
        QByteArray data = "BEGIN:VCARD\r\nN:Big;Photo\r\nPHOTO;ENCODING=b:";
        // Each chunk is 72 bytes, and the loop folds chunks until the unfolded photo passes
        // maximumLineLength by 4096 bytes.
        const QByteArray chunk = QByteArray("QUJD").repeated(18);
        data.reserve(VCardReader::maximumLineLength + 1024 * 1024);
        for (qsizetype unfolded = 0; unfolded < VCardReader::maximumLineLength + 4096;
             unfolded += chunk.size())
            data += chunk + "\r\n ";
        data += "QUJD\r\nTEL:+1 555 010 0100\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Next\r\nEND:VCARD\r\n";
        const auto big = VCardReader::read(asWritten(std::move(data)));
        QCOMPARE(summary(big.contacts), (QStringList{"Photo|Big|+1 555 010 0100||-", "Next||||-"}));
        // Only the oversized photo counts as dropped; the TEL after it and the next card are still
        // read.
        QCOMPARE(big.droppedProperties, 1);

        // Folding a short value into 200,000 one-character lines is still one value.
        QByteArray folded = "BEGIN:VCARD\nFN:";
        // 200,000 "a" lines plus the final "z" unfold to 200,001 characters; with no N the FN
        // value becomes the given name, as earlier rows show.
        for (int i = 0; i < 200000; ++i)
            folded += "a\n ";
        folded += "z\nEND:VCARD\n";
        const auto many = VCardReader::read(asWritten(folded));
        QCOMPARE(many.contacts.size(), 1);
        QCOMPARE(many.contacts[0].givenName.size(), 200001);
    }

    void binaryGarbageIsSurvived() {
        // A fixed seed makes every run produce the same bytes, so a failing round can be
        // reproduced.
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
                // The position is bounded by the buffer size minus the piece size, so each
                // replacement stays inside the 64 KiB buffer and keeps its length.
                data.replace(random.bounded(int(data.size() - piece.size())), piece.size(), piece);
            }
            const auto result = VCardReader::read(data);
            // At most 40 card pieces are scattered per round, which bounds the contacts; the main
            // check is that read returns at all.
            QVERIFY(result.contacts.size() <= 40);
        }
        // Empty input must give an empty contact list.
        QVERIFY(VCardReader::read(QByteArray()).contacts.isEmpty());
    }
};

VELK_TEST_MAIN(VCardReaderTest)
#include "tst_vcardreader.moc"
