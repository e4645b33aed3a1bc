/*
 * Tests MessageGroup and the settings that store it. Equality is by identifier alone, and encode()
 * and decode() round-trip a group through JSON: a missing contact is written as null, a contact's
 * picture is dropped, and any absent or malformed key throws DecodingError. SortOption's raw
 * texts, order and hashing are checked, as is the fallback when the stored text does not match one
 * exactly. The DefaultsKey client is then shown storing each setting in its own form: a sort
 * option as its text, identifiers as a list, groups as one JSON text each. Each test starts from
 * an empty store.
 */
#include "appsettingkeys.h"
#include "coding.h"
#include "defaultsclient.h"
#include "defaultsstore.h"
#include "messagegroup.h"
#include "sortoption.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QSet>

namespace {

// Builds a message whose sender and chatIdentifier are both the given sender, with text "Message
// <id>" and handleID 3.
Message message(std::int64_t id, double date, const QString& sender) {
    Message m;
    m.id = id;
    m.attributedBody = QStringLiteral("Message %1").arg(id);
    m.handleID = 3;
    m.date = Date(date);
    m.sender = sender;
    m.chatIdentifier = sender;
    return m;
}

// Each call makes a new random UUID, so two calls never compare equal; the messages are dated
// 700.0 and 800.5.
MessageGroup group(std::optional<Contact> contact) {
    const QString sender = QStringLiteral("+15555550123");
    return MessageGroup{QUuid::createUuid(),
                        sender,
                        {message(1, 700.0, sender), message(2, 800.5, sender)},
                        std::move(contact)};
}

} // namespace

class MessageGroupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Clears the store before each test so values set by one test do not change another's
    // defaults.
    void init() { DefaultsStore::standard().removeAll(); }

    void groupsAreEqualByIdentityAlone() {
        const MessageGroup a = group(std::nullopt);
        // Differs from a in its contact and, after removeLast(), in having one message fewer; only
        // the id is made the same.
        MessageGroup sameID = group(Contact("Ann", "+15555550123"));
        sameID.id = a.id;
        sameID.messages.removeLast();
        QVERIFY(a == sameID);
        // The same sender in another fetch is another group.
        QVERIFY(!(a == group(std::nullopt)));
    }

    void codingKeys() {
        // stringValue gives a key's JSON name; codingKey matches only the exact, case-sensitive
        // name and is empty for an unknown one such as "picture".
        QCOMPARE(MessageGroup::stringValue(MessageGroup::CodingKeys::contact), "contact");
        QCOMPARE(MessageGroup::codingKey("messages"), MessageGroup::CodingKeys::messages);
        QVERIFY(!MessageGroup::codingKey("Messages"));
        QVERIFY(!MessageGroup::codingKey("picture"));
    }

    void absentContactIsWrittenAsNull() {
        const MessageGroup original = group(std::nullopt);
        const QJsonObject object = original.encode();
        // The contact key is present even when there is no contact, and keys() lists them sorted.
        QCOMPARE(object.keys(), (QStringList{"contact", "id", "messages", "sender"}));
        QVERIFY(object.value("contact").isNull());
        QCOMPARE(object.value("id").toString(), coding::uuidText(original.id));
        QCOMPARE(object.value("messages").toArray().size(), 2);

        const MessageGroup decoded = MessageGroup::decode(object);
        QCOMPARE(decoded.id, original.id);
        QCOMPARE(decoded.sender, original.sender);
        QCOMPARE(decoded.messages.size(), 2);
        // The fractional date 800.5 must survive the round trip unchanged.
        QCOMPARE(decoded.messages[1].date, Date(800.5));
        QVERIFY(!decoded.contact);
    }

    void contactRoundTripsWithoutItsPicture() {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const MessageGroup original = group(Contact("Ann Example", "+15555550123", picture));
        // The contact's id and name survive encoding, but its image is not written, so the decoded
        // contact has none.
        const MessageGroup decoded = MessageGroup::decode(original.encode());
        QVERIFY(decoded.contact);
        QCOMPARE(decoded.contact->id, original.contact->id);
        QCOMPARE(decoded.contact->name, "Ann Example");
        QVERIFY(!decoded.contact->image);
    }

    // One row per key, each run with that key removed from an otherwise valid encoding.
    void everyKeyIsRequired_data() {
        QTest::addColumn<QString>("key");
        for (const char* key : {"id", "sender", "messages", "contact"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }
    void everyKeyIsRequired() {
        QFETCH(QString, key);
        QJsonObject object = group(std::nullopt).encode();
        object.remove(key);
        // QFAIL runs only if decode returns; a thrown DecodingError must report KeyNotFound and
        // name the removed key.
        try {
            MessageGroup::decode(object);
            QFAIL("decoded without a required key");
        } catch (const DecodingError& error) {
            QCOMPARE(error.kind(), DecodingError::Kind::KeyNotFound);
            QCOMPARE(error.key(), key);
        }
    }

    // Each row replaces one key's value; the last two show that a bad element inside the message
    // array, or a bad nested contact, also fails the whole decode.
    void malformedValuesFailToDecode_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("id not a UUID") << "id" << QJsonValue("not-a-uuid");
        QTest::newRow("sender a number") << "sender" << QJsonValue(5);
        QTest::newRow("messages an object") << "messages" << QJsonValue(QJsonObject());
        QTest::newRow("message not an object") << "messages" << QJsonValue(QJsonArray{1});
        QTest::newRow("contact a text") << "contact" << QJsonValue("Ann");
        QTest::newRow("contact missing its name")
            << "contact" << QJsonValue(QJsonObject{{"id", coding::uuidText(QUuid::createUuid())}});
    }
    void malformedValuesFailToDecode() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject object = group(std::nullopt).encode();
        // insert overwrites the key already present in the valid encoding.
        object.insert(key, value);
        QVERIFY_THROWS_EXCEPTION(DecodingError, MessageGroup::decode(object));
    }

    void sortOptionsInMenuOrder() {
        QStringList rawValues;
        for (SortOption option : SortOption::allCases()) {
            rawValues.append(option.rawValue());
            // Each option's id is its raw text, and fromRawValue maps that text back to the same
            // option.
            QCOMPARE(option.id(), option.rawValue());
            QCOMPARE(SortOption::fromRawValue(option.rawValue()), option);
        }
        QCOMPARE(rawValues, (QStringList{"Shortest Time", "Longest Time", "Most Messages", "Alphabetical"}));
        QCOMPARE(SortOption::allCases().constFirst(), SortOption::shortestTime);
        // An option hashes like its raw text, and two equal options collapse to one entry in a
        // set.
        QCOMPARE(qHash(SortOption(SortOption::mostMessages)), qHash(QStringLiteral("Most Messages")));
        QCOMPARE(QSet<SortOption>({SortOption::alphabetical, SortOption::alphabetical}).size(), 1);
    }

    // Only an exact raw text selects its option; lower case, the case name, a trailing blank or an
    // empty text all fall back to shortestTime.
    void storedSortOptionText_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("Alphabetical") << "Alphabetical" << int(SortOption::alphabetical);
        QTest::newRow("Most Messages") << "Most Messages" << int(SortOption::mostMessages);
        QTest::newRow("Longest Time") << "Longest Time" << int(SortOption::longestTime);
        QTest::newRow("lower case") << "alphabetical" << int(SortOption::shortestTime);
        QTest::newRow("case name") << "mostMessages" << int(SortOption::shortestTime);
        QTest::newRow("trailing blank") << "Longest Time " << int(SortOption::shortestTime);
        QTest::newRow("empty") << "" << int(SortOption::shortestTime);
    }
    void storedSortOptionText() {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        // Writes the raw text straight into the store, under the name the client reads, without
        // going through the client.
        DefaultsStore::standard().setValue("sortOption", stored);
        QCOMPARE(int(Dependencies::get<DefaultsKey>()->get(SettingKeys::sortOption())), expected);
    }

    void applicationKeysStoreTheirForms() {
        const auto defaults = Dependencies::get<DefaultsKey>();
        // With nothing stored, the sort option reads as shortestTime and both lists read as empty.
        QCOMPARE(defaults->get(SettingKeys::sortOption()), SortOption::shortestTime);
        QVERIFY(defaults->get(SettingKeys::messageGroups()).isEmpty());
        QVERIFY(defaults->get(SettingKeys::dismissedMessageIDs()).isEmpty());

        defaults->set(SortOption::mostMessages, SettingKeys::sortOption());
        QCOMPARE(DefaultsStore::standard().value("sortOption").toString(), "Most Messages");

        // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so an exact round trip
        // shows the identifiers are not passed through a double; -4 covers a negative value.
        const QList<std::int64_t> ids{12, 9007199254740993LL, -4};
        defaults->set(ids, SettingKeys::dismissedMessageIDs());
        QCOMPARE(defaults->get(SettingKeys::dismissedMessageIDs()), ids);

        const QList<MessageGroup> groups{group(std::nullopt), group(Contact("Bo", "bo@example.com"))};
        defaults->set(groups, SettingKeys::messageGroups());
        // One JSON text per group.
        const QStringList texts = DefaultsStore::standard().value("messageGroups").toStringList();
        QCOMPARE(texts.size(), 2);
        // Decodes the second stored text by hand to show each entry is a complete group encoding.
        QCOMPARE(MessageGroup::decode(coding::parseObject(texts[1].toUtf8())).contact->name, "Bo");
        const QList<MessageGroup> back = defaults->get(SettingKeys::messageGroups());
        // Equality is by id, so the names are checked separately; the first group's missing
        // contact stays missing.
        QCOMPARE(back, groups);
        QVERIFY(!back[0].contact);
    }
};

VELK_TEST_MAIN(MessageGroupTest)
#include "tst_messagegroup.moc"
