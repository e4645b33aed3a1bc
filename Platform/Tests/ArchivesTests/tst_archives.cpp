/*
 * Checks the readers of the two archive formats an attributed string's text can arrive in, the
 * typedstream and the keyed property-list archive. The readers are run against real sample files
 * listed in expected.json and against bytes built with the matching writers. Writer-built inputs
 * are edited byte by byte, or through libplist for keyed archives, to produce malformed, truncated
 * and oversized cases, and each of those must make the reader return std::nullopt rather than
 * text. The UTF-8 validator is checked on its own, with isValid and decode required to agree.
 */
#include "keyedarchive.h"
#include "keyedarchivewriter.h"
#include "testsupport.h"
#include "typedstream.h"
#include "typedstreamwriter.h"
#include "utf8.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <plist/plist.h>

#include <limits>

namespace {

// Reads a file relative to the sample folder given at build time. A missing sample stops the whole
// run through qFatal instead of failing one row, so a misplaced sample folder shows up at once
// rather than as a string of mismatches.
QByteArray readSample(const QString& relative) {
    QFile file(QStringLiteral(VELK_ARCHIVE_SAMPLES "/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing sample %s", qPrintable(relative));
    return file.readAll();
}

// Maps each sample's path to an object whose "text" member is the expected decoded text. Invalid
// JSON gives an empty object and so no rows.
QJsonObject expectations() {
    return QJsonDocument::fromJson(readSample(QStringLiteral("expected.json"))).object();
}

// Applies an edit to the parsed property list of a keyed archive and writes it back.
template <typename Edit> QByteArray editKeyed(const QByteArray& archive, Edit edit) {
    // The binary property list is parsed into a tree, changed in place by edit, and written back
    // in binary form. The tree and the serialized buffer are both freed here, and nodes that edit
    // inserts become part of the tree, so plist_free releases them with it.
    plist_t root = nullptr;
    plist_from_bin(archive.constData(), uint32_t(archive.size()), &root);
    edit(root);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    QByteArray result(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    plist_free(root);
    return result;
}

// Keyed archives keep every archived object in the $objects array and refer to them by UID. Entry
// 0 is the "$null" placeholder.
plist_t object(plist_t root, uint32_t index) {
    return plist_array_get_item(plist_dict_get_item(root, "$objects"), index);
}

// A typedstream whose root is an NSMutableAttributedString and whose first field
// is written by `field`; the archive ends right after the root object.
template <typename Field> QByteArray attributedWithField(Field field) {
    // The root's class chain is given from the most derived class up to NSObject, as real bodies
    // have it, and endObject closes the root right after the one field.
    TypedStreamWriter writer;
    writer.type("@");
    writer.beginObject({{"NSMutableAttributedString", 0}, {"NSAttributedString", 0}, {"NSObject", 0}});
    field(writer);
    writer.endObject();
    return writer.data();
}

// A body laid out as the messaging app writes it, whose one attribute run carries
// a second attribute: a number archived with the type "q".
QByteArray bodyWithNumber(const QString& text, qint64 number) {
    // The fields follow the real body's order: the string object, then one run written as the pair
    // 1 and text.size() in UTF-16 code units, then the run's attribute dictionary with a count of
    // 2 and two key/value pairs. The second value is the "q" number under test, so the reader has
    // to pass over a 64-bit integer inside an attribute before it can finish the root.
    TypedStreamWriter w;
    w.type("@");
    w.beginObject({{"NSMutableAttributedString", 0}, {"NSAttributedString", 0}, {"NSObject", 0}});
    w.type("@");
    w.beginObject({{"NSMutableString", 1}, {"NSString", 1}, {"NSObject", 0}});
    w.type("+");
    w.bytes(text.toUtf8());
    w.endObject();
    w.type("iI");
    w.integer(1);
    w.integer(text.size());
    w.type("@");
    w.beginObject({{"NSDictionary", 0}, {"NSObject", 0}});
    w.type("i");
    w.integer(2);
    w.type("@");
    w.beginObject({{"NSString", 1}, {"NSObject", 0}});
    w.type("+");
    w.bytes("__kIMMessagePartAttributeName");
    w.endObject();
    w.type("@");
    w.beginObject({{"NSNumber", 0}, {"NSValue", 0}, {"NSObject", 0}});
    w.type("*");
    w.cString("i");
    w.type("i");
    w.integer(0);
    w.endObject();
    w.type("@");
    w.beginObject({{"NSString", 1}});
    w.type("+");
    w.bytes("timestamp");
    w.endObject();
    w.type("@");
    w.beginObject({{"NSNumber", 0}});
    w.type("*");
    w.cString("q");
    w.type("q");
    w.integer(number);
    w.endObject();
    w.endObject();
    w.endObject();
    return w.data();
}

// The same bytes with every occurrence of one integer's encoding replaced by another.
QByteArray reencoded(QByteArray bytes, const QByteArray& from, const QByteArray& to) {
    // Stops the run if from is absent, so a change in the writer's encoding cannot leave the bytes
    // untouched and the row passing for the wrong reason. Every occurrence is replaced, which for
    // the 40,000-character body covers both the string's length and the run's length.
    if (!bytes.contains(from))
        qFatal("encoding not found");
    return bytes.replace(from, to);
}

} // namespace

// Each private slot is one QtTest case. A slot ending in _data supplies rows through addColumn and
// newRow to the slot of the same name without the suffix, which reads them back with QFETCH.
class ArchivesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One row per listed sample, named after its path.
    void realSamplesDecode_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        const QJsonObject all = expectations();
        for (auto it = all.begin(); it != all.end(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key() << it.value().toObject().value("text").toString();
    }
    void realSamplesDecode() {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        const QByteArray bytes = readSample(file);
        // Samples under keyed/ are keyed archives and all others are typedstreams, so a sample
        // placed in the wrong folder fails both comparisons below.
        const bool keyed = file.startsWith("keyed/");
        QCOMPARE(keyed ? KeyedArchive::attributedStringText(bytes) : TypedStream::attributedStringText(bytes),
                 std::optional<QString>(expected));
        // Each format is recognised by its own reader only.
        QCOMPARE(keyed ? TypedStream::attributedStringText(bytes) : KeyedArchive::attributedStringText(bytes),
                 std::nullopt);
    }

    // Byte-for-byte equality with a body taken from a real message ties the writer to the real
    // format, so the writer-built cases below have the same layout as real data.
    void writerReproducesARealBody() {
        QCOMPARE(TypedStreamWriter::attributedString(QStringLiteral("Aww okay fab! ")),
                 readSample("typedstream/plaso-message-7.bin"));
    }

    // Besides scripts and emoji, the rows probe length encoding: 300 characters no longer fit a
    // one-byte length, and 70,000 exceed what two bytes hold.
    void roundTrips_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QStringLiteral("See you at 8?");
        QTest::newRow("empty") << QString();
        QTest::newRow("emoji and accents") << QStringLiteral("Ça va 👍🏽 – très bien");
        QTest::newRow("right to left") << QStringLiteral("مرحبا");
        QTest::newRow("embedded NUL") << QString::fromUtf8("a\0b", 3);
        QTest::newRow("two-byte length") << QString(300, QChar('x'));
        QTest::newRow("four-byte length") << QString(70000, QChar('y'));
    }
    // Every text goes through the typedstream round trip first, then through all six keyed
    // combinations of root class and string form. The empty QString() compares equal to an empty
    // decoded text.
    void roundTrips() {
        QFETCH(QString, text);
        QCOMPARE(TypedStream::attributedStringText(TypedStreamWriter::attributedString(text)), text);
        if (text.contains(QChar(0)))
            return; // property-list strings end at NUL in the writer
        using namespace KeyedArchiveWriter;
        for (const RootClass root : {RootClass::NSAttributedString, RootClass::NSMutableAttributedString}) {
            for (const StringForm form : {StringForm::Plain, StringForm::MutableString, StringForm::Bytes})
                QCOMPARE(KeyedArchive::attributedStringText(attributedString(text, root, form)), text);
        }
    }

    // The reader must pass over the 64-bit number in the body and still return the text, and max()
    // covers the top of the signed range.
    void integersOfEveryWidth_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        const QString text = QStringLiteral("Call me at 6");
        QTest::newRow("64-bit number") << bodyWithNumber(text, 5000000000) << text;
        QTest::newRow("negative 64-bit number") << bodyWithNumber(text, -5000000000) << text;
        QTest::newRow("largest 64-bit number")
            << bodyWithNumber(text, std::numeric_limits<qint64>::max()) << text;
        // Confirms that the writer spends nine bytes on 5,000,000,000, eight of them for a value
        // too large for four, so the rows above really reach the eight-byte form.
        QVERIFY(
            bodyWithNumber(text, 5000000000).contains(QByteArray("\x87\x00\xf2\x05\x2a\x01\x00\x00\x00", 9)));

        // Lengths and run lengths of 40,000: unsigned, so written in two bytes as
        // well as in four; eight bytes are read too.
        const QString longText(40000, QChar('w'));
        // The writer's own output uses the four-byte form for both 40,000 lengths. The next rows
        // swap that exact encoding for the two- and eight-byte forms of the same value, which the
        // reader must accept alike.
        const QByteArray fourBytes = TypedStreamWriter::attributedString(longText);
        const QByteArray inFour("\x82\x40\x9c\x00\x00", 5);
        QTest::newRow("40,000 characters, lengths in four bytes") << fourBytes << longText;
        QTest::newRow("40,000 characters, lengths in two bytes")
            << reencoded(fourBytes, inFour, QByteArray("\x81\x40\x9c", 3)) << longText;
        QTest::newRow("40,000 characters, lengths in eight bytes")
            << reencoded(fourBytes, inFour, QByteArray("\x87\x40\x9c\x00\x00\x00\x00\x00\x00", 9))
            << longText;
        // 65,535 is the largest value two unsigned bytes hold, so this row fails if the two-byte
        // form is read as signed.
        QTest::newRow("65,535 characters, lengths in two bytes")
            << reencoded(TypedStreamWriter::attributedString(QString(65535, QChar('w'))),
                         QByteArray("\x82\xff\xff\x00\x00", 5), QByteArray("\x81\xff\xff", 3))
            << QString(65535, QChar('w'));
    }
    void integersOfEveryWidth() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(TypedStream::attributedStringText(bytes), std::optional<QString>(expected));
    }

    void bigEndianTypedStream() {
        // The same body in the big-endian variant: other signature, multi-byte integers reversed.
        QByteArray bytes = TypedStreamWriter::attributedString(QStringLiteral("Hi"));
        // The header must be exactly these 16 bytes. The replacement has the same length, so
        // everything after it keeps its offset.
        QVERIFY(bytes.startsWith(QByteArray("\x04\x0bstreamtyped\x81\xe8\x03", 16)));
        bytes.replace(0, 16, QByteArray("\x04\x0btypedstream\x81\x03\xe8", 16));
        QCOMPARE(TypedStream::attributedStringText(bytes), QStringLiteral("Hi"));
    }

    // Text comes back only when the root is an attributed string whose first field is a string
    // object. Each case below breaks one of those conditions and must give nothing, not an empty
    // string.
    void otherRootsGiveNothing() {
        QCOMPARE(TypedStream::attributedStringText(TypedStreamWriter::string("plain")), std::nullopt);
        QCOMPARE(KeyedArchive::attributedStringText(KeyedArchiveWriter::string("plain")), std::nullopt);
        // A nil root object.
        TypedStreamWriter nilRoot;
        nilRoot.type("@");
        nilRoot.nil();
        QCOMPARE(TypedStream::attributedStringText(nilRoot.data()), std::nullopt);
        // A first group that is not an object.
        TypedStreamWriter number;
        number.type("i");
        number.integer(5);
        QCOMPARE(TypedStream::attributedStringText(number.data()), std::nullopt);
        // An attributed string whose first field is no string object.
        QCOMPARE(TypedStream::attributedStringText(attributedWithField([](TypedStreamWriter& w) {
                     w.type("@");
                     w.beginObject({{"NSNumber", 0}, {"NSValue", 0}, {"NSObject", 0}});
                     w.type("+");
                     w.bytes("42");
                     w.endObject();
                 })),
                 std::nullopt);
        // A nil in the string field is no string object either.
        QCOMPARE(TypedStream::attributedStringText(attributedWithField([](TypedStreamWriter& w) {
                     w.type("@");
                     w.nil();
                 })),
                 std::nullopt);
    }

    void everyTruncationIsRejected_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("typedstream") << QStringLiteral("typedstream/plaso-message-6.bin");
        QTest::newRow("keyed") << QStringLiteral("keyed/NSMutableAttributedString.archive");
    }
    // Every proper prefix, from no bytes to all but the last, goes to both readers, and no prefix
    // may yield text, so neither reader accepts an archive cut at any point.
    void everyTruncationIsRejected() {
        QFETCH(QString, file);
        const QByteArray bytes = readSample(file);
        for (qsizetype length = 0; length < bytes.size(); ++length) {
            const QByteArray prefix = bytes.left(length);
            QCOMPARE(TypedStream::attributedStringText(prefix), std::nullopt);
            QCOMPARE(KeyedArchive::attributedStringText(prefix), std::nullopt);
        }
    }

    void malformedTypedStreams_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = TypedStreamWriter::attributedString(QStringLiteral("hello"));
        // Replaces only the first occurrence of from and stops the run if it is missing, so a row
        // cannot silently test the unchanged body.
        auto patched = [&](const QByteArray& from, const QByteArray& to) {
            QByteArray copy = good;
            const qsizetype at = copy.indexOf(from);
            if (at < 0)
                qFatal("pattern not found");
            return copy.replace(at, from.size(), to);
        };
        // Only the first byte changes, so the signature and the body stay valid and only the
        // version is wrong.
        QTest::newRow("streamer version 3") << QByteArray(good).replace(0, 1, "\x03");
        QTest::newRow("unknown signature") << patched("streamtyped", "streamtypeX");
        QTest::newRow("length beyond the end") << patched(QByteArray("+\x05hello"), QByteArray("+\x7fhello"));
        QTest::newRow("huge four-byte length")
            << patched(QByteArray("+\x05hello"), QByteArray("+\x82\xff\xff\xff\x7fhello"));
        QTest::newRow("huge eight-byte length")
            << patched(QByteArray("+\x05hello"), QByteArray("+\x87\xff\xff\xff\xff\xff\xff\xff\x7fhello"));
        // Read as a signed 64-bit value this length is negative, so a check that only looks for
        // lengths past the end would not catch it.
        QTest::newRow("eight-byte length wrapping negative")
            << patched(QByteArray("+\x05hello"), QByteArray("+\x87\x05\x00\x00\x00\x00\x00\x00\x80hello"));
        // The body is cut right after the string's type code and given only part of an eight-byte
        // length before it ends.
        QTest::newRow("eight-byte length cut short")
            << good.left(good.indexOf(QByteArray("+\x05hello")) + 1) + QByteArray("\x87\x05\x00\x00", 4);
        QTest::newRow("negative length") << patched(QByteArray("+\x05hello"), QByteArray("+\xf0hello"));
        QTest::newRow("reserved tag as a length")
            << patched(QByteArray("+\x05hello"), QByteArray("+\x90hello"));
        QTest::newRow("non-UTF-8 string") << patched(QByteArray("hello"), QByteArray("he\xfflo"));
        // "\x92" refers to shared string 0 ("@"); 0x7f would be number 237.
        QTest::newRow("dangling string reference")
            << patched(QByteArray("\x86\x84\x02iI"), QByteArray("\x86\x7f"));
        QTest::newRow("unknown type code")
            << patched(QByteArray("\x84\x02iI\x01\x05"), QByteArray("\x84\x02iZ\x01\x05"));
        // Drops the body's last byte and appends two others, so the root object is never closed.
        QTest::newRow("missing end of object") << good.left(good.size() - 1) + QByteArray("\x92\x85");

        QTest::newRow("class reference to an object") << attributedWithField([](TypedStreamWriter& w) {
            w.type("@");
            w.beginObject({{"NSMutableString", 1}});
            w.type("+");
            w.bytes("x");
            w.endObject();
            w.type("#");
            w.reference(0); // the root object, not a class
        });
        QTest::newRow("string field refers to the root itself")
            << attributedWithField([](TypedStreamWriter& w) {
                   w.type("@");
                   w.reference(0);
               });
        // The array type claims 4,294,967,295 characters, but no element bytes follow.
        QTest::newRow("huge char array")
            << attributedWithField([](TypedStreamWriter& w) { w.type("[4294967295c]"); });
        // The elements take no bytes at all, so comparing the declared size with the bytes left
        // cannot reject this row, yet it still expects nothing.
        QTest::newRow("array of empty arrays")
            << attributedWithField([](TypedStreamWriter& w) { w.type("[999999999[0c]]"); });
        QTest::newRow("unterminated struct") << attributedWithField([](TypedStreamWriter& w) {
            w.type("{point=ii");
            w.integer(1);
            w.integer(2);
        });
        // Both nesting rows expect nothing back: 5,000 nested objects here and a type string of
        // 100,000 opening braces below.
        QTest::newRow("deep nesting") << attributedWithField([](TypedStreamWriter& w) {
            for (int i = 0; i < 5000; ++i) {
                w.type("@");
                w.beginObject({{"NSArray", 0}});
            }
            for (int i = 0; i < 5000; ++i)
                w.endObject();
        });
        QTest::newRow("deeply nested type") << attributedWithField(
            [](TypedStreamWriter& w) { w.type(QByteArray(100000, '{').toStdString()); });
    }
    void malformedTypedStreams() {
        QFETCH(QByteArray, bytes);
        QCOMPARE(TypedStream::attributedStringText(bytes), std::nullopt);
    }

    void unknownFieldsAreReadThrough() {
        // Attributes of classes the reader does not know, with structs, arrays,
        // floats, C strings and class values, do not hide the text.
        const QByteArray bytes = [] {
            TypedStreamWriter w;
            w.type("@");
            w.beginObject({{"NSMutableAttributedString", 0}, {"NSAttributedString", 0}, {"NSObject", 0}});
            w.type("@");
            w.beginObject({{"NSMutableString", 1}, {"NSString", 1}, {"NSObject", 0}});
            w.type("+");
            w.bytes("text");
            w.endObject();
            w.type("@");
            w.beginObject({{"SomeAttribute", 3}, {"NSObject", 0}});
            // Values follow this type string in order. The point's two doubles are written as the
            // integer 7 and as a raw floating-point value, then come "abc" for the char array, 2
            // for the float, a C string, a class reference and a nil.
            w.type("{CGPoint=dd}[3c]f*#%");
            w.integer(7);
            QByteArray raw("\x83");
            raw.append(QByteArray("\x00\x00\x00\x00\x00\x00\xf0\x3f", 8)); // 1.0 as raw bytes
            // The writer has no call for a raw floating-point value, so those bytes go straight
            // onto its buffer.
            const_cast<QByteArray&>(w.data()).append(raw);
            const_cast<QByteArray&>(w.data()).append("abc");
            w.integer(2);
            w.cString("note");
            w.reference(1); // the NSMutableAttributedString class
            w.nil();        // a nil atom
            w.endObject();
            w.endObject();
            return w.data();
        }();
        // The unknown attribute object comes after the string, so the text is already read, but
        // the reader still has to get through every one of these values to reach the end of the
        // root.
        QCOMPARE(TypedStream::attributedStringText(bytes), QStringLiteral("text"));
    }

    // The edits below take entry 1 of $objects for the root object, entry 2 for its string, and
    // the last entry for the root's class description.
    void malformedKeyedArchives_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = KeyedArchiveWriter::attributedString(
            "hi", KeyedArchiveWriter::RootClass::NSMutableAttributedString,
            KeyedArchiveWriter::StringForm::MutableString);
        QTest::newRow("other archiver") << editKeyed(good, [](plist_t root) {
            plist_dict_set_item(root, "$archiver", plist_new_string("NSArchiver"));
        });
        QTest::newRow("other version") << editKeyed(
            good, [](plist_t root) { plist_dict_set_item(root, "$version", plist_new_uint(99)); });
        QTest::newRow("no $top") << editKeyed(good,
                                              [](plist_t root) { plist_dict_remove_item(root, "$top"); });
        QTest::newRow("root is $null") << editKeyed(good, [](plist_t root) {
            // UID 0 points at the "$null" entry, so the root resolves to no object.
            plist_dict_set_item(plist_dict_get_item(root, "$top"), "root", plist_new_uid(0));
        });
        QTest::newRow("dangling root") << editKeyed(good, [](plist_t root) {
            // A UID far past the end of $objects.
            plist_dict_set_item(plist_dict_get_item(root, "$top"), "root", plist_new_uid(4000000000ULL));
        });
        QTest::newRow("string refers to the root") << editKeyed(
            good, [](plist_t root) { plist_dict_set_item(object(root, 1), "NSString", plist_new_uid(1)); });
        QTest::newRow("string is a number") << editKeyed(good, [](plist_t root) {
            plist_array_set_item(plist_dict_get_item(root, "$objects"), plist_new_uint(7), 2);
        });
        QTest::newRow("no string key")
            << editKeyed(good, [](plist_t root) { plist_dict_remove_item(object(root, 1), "NSString"); });
        // Swaps the root's class description for one naming only NSDictionary and leaves the rest
        // of the archive intact.
        QTest::newRow("root class is no attributed string") << editKeyed(good, [](plist_t root) {
            plist_t info = plist_new_dict();
            plist_dict_set_item(info, "$classname", plist_new_string("NSDictionary"));
            plist_t classes = plist_new_array();
            plist_array_append_item(classes, plist_new_string("NSDictionary"));
            plist_dict_set_item(info, "$classes", classes);
            plist_t objects = plist_dict_get_item(root, "$objects");
            plist_array_set_item(objects, info, plist_array_get_size(objects) - 1);
        });
        QTest::newRow("non-UTF-8 bytes") << editKeyed(
            KeyedArchiveWriter::attributedString("hi", KeyedArchiveWriter::RootClass::NSAttributedString,
                                                 KeyedArchiveWriter::StringForm::Bytes),
            [](plist_t root) {
                plist_dict_set_item(object(root, 2), "NS.bytes", plist_new_data("\xc3\x28", 2));
            });
        // Filling the trailer's last eight bytes with 0xff puts the offset table far outside the
        // file.
        QByteArray corruptOffsets = good;
        corruptOffsets.replace(corruptOffsets.size() - 8, 8, QByteArray(8, '\xff')); // offset table position
        QTest::newRow("corrupt trailer") << corruptOffsets;
        // The eight-byte header of a binary property list with nothing after it.
        QTest::newRow("magic only") << QByteArray("bplist00");
    }
    void malformedKeyedArchives() {
        QFETCH(QByteArray, bytes);
        QCOMPARE(KeyedArchive::attributedStringText(bytes), std::nullopt);
    }

    // The invalid rows cover what UTF-8 forbids: overlong forms, a UTF-16 surrogate code point, a
    // value above U+10FFFF, a sequence cut short at the end, and a continuation byte with no lead
    // byte.
    void utf8Validation_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ascii") << QByteArray("plain text, longer than eight bytes") << true;
        QTest::newRow("two to four bytes") << QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x91\x8d") << true;
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << false;
        QTest::newRow("overlong three bytes") << QByteArray("\xe0\x80\xaf") << false;
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
        QTest::newRow("truncated sequence") << QByteArray("abcdefgh\xe2\x82") << false;
        QTest::newRow("stray continuation") << QByteArray("\x80") << false;
    }
    // isValid and decode must agree on every row, so the two cannot drift apart.
    void utf8Validation() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(Utf8::isValid(bytes), valid);
        QCOMPARE(Utf8::decode(bytes).has_value(), valid);
    }
};

// The moc include after this line supplies the meta-object code for the Q_OBJECT class defined in
// this .cpp, which QtTest needs to find the slots.
VELK_TEST_MAIN(ArchivesTest)
#include "tst_archives.moc"
