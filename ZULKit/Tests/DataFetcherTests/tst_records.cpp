/*
 * Checks that Message and Contact records survive a round trip through QJsonObject encode and
 * decode, and which keys each record writes and requires. Every test starts from sampleMessage or
 * a freshly built Contact, encodes it, and often edits the QJsonObject before decoding it again.
 * Optional fields that are unset are left out of the encoding, and a null value or an unknown key
 * is ignored on decode. A missing key, or a key with different case, makes decode throw
 * DecodingError.
 */
#include "coding.h"
#include "contact.h"
#include "message.h"
#include "testsupport.h"

namespace {

// Fills every required Message field and leaves seenDate and displayName unset. The date has a
// fractional part so the tests can see that sub-second precision is kept in the double.
Message sampleMessage() {
    Message m;
    m.id = 42;
    m.attributedBody = QStringLiteral("Are we still on for tonight?");
    m.handleID = 7;
    m.date = Date(787320000.5);
    m.sender = QStringLiteral("+15555550123");
    m.chatIdentifier = QStringLiteral("+15555550123");
    m.isSent = false;
    m.associatedMessageType = 0;
    return m;
}

} // namespace

class RecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messageRoundTripsWithoutOptionals() {
        const Message m = sampleMessage();
        const QJsonObject object = m.encode();
        // QJsonObject::keys() returns keys in sorted order, so this list is alphabetical. The
        // unset optionals are absent, not written as null.
        QCOMPARE(object.keys(), (QStringList{"associatedMessageType", "attributedBody", "chatIdentifier", "date",
                                             "handleID", "id", "isSent", "sender"}));
        QCOMPARE(object.value("date").toDouble(), 787320000.5);
        const Message back = Message::decode(object);
        QCOMPARE(back.id, m.id);
        QCOMPARE(back.attributedBody, m.attributedBody);
        QCOMPARE(back.date, m.date);
        QVERIFY(!back.seenDate);
        QVERIFY(!back.displayName);
    }

    void messageWithOptionals() {
        Message m = sampleMessage();
        m.seenDate = Date(787320100.0);
        m.displayName = QStringLiteral("Dinner");
        // isSent and associatedMessageType get values unlike those in sampleMessage, so a decoder
        // that fell back to defaults would fail the checks below.
        m.isSent = true;
        m.associatedMessageType = 2000;
        const Message back = Message::decode(m.encode());
        QCOMPARE(back.seenDate, m.seenDate);
        QCOMPARE(back.displayName, m.displayName);
        QCOMPARE(back.isSent, true);
        QCOMPARE(back.associatedMessageType, 2000);

        // Null optionals decode as absent, and unknown keys are ignored.
        QJsonObject object = m.encode();
        object.insert("seenDate", QJsonValue::Null);
        object.insert("somethingNew", 1);
        QVERIFY(!Message::decode(object).seenDate);
    }

    void messageMissingRequiredKey_data() {
        QTest::addColumn<QString>("key");
        // One data row per required key, each named after its key, so a failure shows which key
        // decode did not insist on.
        for (const char* key : {"id", "attributedBody", "handleID", "date", "sender", "chatIdentifier", "isSent",
                                "associatedMessageType"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }
    void messageMissingRequiredKey() {
        QFETCH(QString, key);
        QJsonObject object = sampleMessage().encode();
        object.remove(key);
        try {
            Message::decode(object);
            // Reached only if decode returned even though a key was removed.
            QFAIL("no error");
        } catch (const DecodingError& error) {
            QCOMPARE(error.kind(), DecodingError::Kind::KeyNotFound);
            QCOMPARE(error.key(), key);
        }
    }

    void keysAreCaseSensitive() {
        QJsonObject object = sampleMessage().encode();
        // take() removes "isSent", so only "IsSent" is left and decode must treat the key as
        // missing.
        object.insert("IsSent", object.take("isSent"));
        QVERIFY_THROWS_EXCEPTION(DecodingError, Message::decode(object));
    }

    void contactNeverCodesItsPicture() {
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        const Contact contact(QStringLiteral("Ada Lovelace"), QStringLiteral("+15555550100"), picture);
        const QJsonObject object = contact.encode();
        // The picture is never encoded: only id, name and phoneNumber appear.
        QCOMPARE(object.keys(), (QStringList{"id", "name", "phoneNumber"}));
        // The id is written as UUID text: 36 characters with hyphens, all uppercase.
        QCOMPARE(object.value("id").toString().size(), 36);
        QCOMPARE(object.value("id").toString(), object.value("id").toString().toUpper());

        QJsonObject withImage = object;
        // An "image" key in the input is skipped on decode, and the image stays empty.
        withImage.insert("image", "ignored");
        const Contact back = Contact::decode(withImage);
        QCOMPARE(back.id, contact.id);
        QCOMPARE(back.name, contact.name);
        QCOMPARE(back.phoneNumber, contact.phoneNumber);
        QVERIFY(!back.image);
    }

    void contactsGetFreshIdentifiers() {
        // Each construction gets a new id, even when name and phone number are the same.
        QVERIFY(Contact("A", "1").id != Contact("A", "1").id);
    }

    void contactRejectsBadIdentifiers_data() {
        QTest::addColumn<QJsonObject>("object");
        QTest::newRow("missing id") << QJsonObject{{"name", "A"}, {"phoneNumber", "1"}};
        QTest::newRow("malformed id") << QJsonObject{{"id", "not-a-uuid"}, {"name", "A"}, {"phoneNumber", "1"}};
        // This row's id is well formed, so only the missing phoneNumber can make decode throw.
        QTest::newRow("missing phone") << QJsonObject{{"id", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}, {"name", "A"}};
    }
    void contactRejectsBadIdentifiers() {
        QFETCH(QJsonObject, object);
        QVERIFY_THROWS_EXCEPTION(DecodingError, Contact::decode(object));
    }
};

// RecordsTest is declared with Q_OBJECT in this .cpp, so the moc output is included right after
// it.
VELK_TEST_MAIN(RecordsTest)
#include "tst_records.moc"
