#include "bookmarkitem.h"
#include "coding.h"
#include "historyitem.h"
#include "readinglistitem.h"
#include "testsupport.h"

#include <QJsonDocument>

namespace {

QJsonObject historyObject() {
    return HistoryItem(9007199254740991, QStringLiteral("https://example.com/ä?q=1"), Date(734567890.125),
                       QStringLiteral("Example — Start"))
        .encode();
}

QJsonObject bookmarkObject() {
    return BookmarkItem(3, QStringLiteral("https://example.org"), QStringLiteral("Org"), Date(-12.5))
        .encode();
}

QJsonObject readingListObject() {
    return ReadingListItem(-4, QStringLiteral("https://example.net/long-read"), QStringLiteral("A long read"),
                           QStringLiteral("It begins…"), Date(700000000.0))
        .encode();
}

// Decodes with the named record's decoder, for the tables below.
void decodeAs(const QString& record, const QJsonObject& object) {
    if (record == QLatin1String("HistoryItem"))
        (void)HistoryItem::decode(object);
    else if (record == QLatin1String("BookmarkItem"))
        (void)BookmarkItem::decode(object);
    else
        (void)ReadingListItem::decode(object);
}

QJsonObject objectFor(const QString& record) {
    if (record == QLatin1String("HistoryItem"))
        return historyObject();
    if (record == QLatin1String("BookmarkItem"))
        return bookmarkObject();
    return readingListObject();
}

} // namespace

class BrowserRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void historyItemRoundTrips() {
        const QJsonObject object = historyObject();
        QCOMPARE(object.keys(), (QStringList{"id", "title", "url", "visitTime"}));
        // Dates are written as seconds since 2001, the way the coder writes every date.
        QCOMPARE(object.value("visitTime").toDouble(), 734567890.125);

        // Through text as well, as a coder's user would store it.
        const auto text = QJsonDocument(object).toJson(QJsonDocument::Compact);
        const HistoryItem back = HistoryItem::decode(coding::parseObject(text));
        QCOMPARE(back.id(), 9007199254740991);
        QCOMPARE(back.url(), QStringLiteral("https://example.com/ä?q=1"));
        QCOMPARE(back.visitTime(), Date(734567890.125));
        QCOMPARE(back.title(), QStringLiteral("Example — Start"));
    }

    void otherRecordsRoundTrip() {
        const BookmarkItem bookmark = BookmarkItem::decode(bookmarkObject());
        QCOMPARE(bookmark.id(), 3);
        QCOMPARE(bookmark.url(), QStringLiteral("https://example.org"));
        QCOMPARE(bookmark.title(), QStringLiteral("Org"));
        QCOMPARE(bookmark.dateAdded(), Date(-12.5));

        const ReadingListItem entry = ReadingListItem::decode(readingListObject());
        QCOMPARE(entry.id(), -4);
        QCOMPARE(entry.url(), QStringLiteral("https://example.net/long-read"));
        QCOMPARE(entry.title(), QStringLiteral("A long read"));
        QCOMPARE(entry.previewText(), QStringLiteral("It begins…"));
        QCOMPARE(entry.dateAdded(), Date(700000000.0));
        QCOMPARE(readingListObject().keys(), (QStringList{"dateAdded", "id", "previewText", "title", "url"}));
    }

    void extraKeysAreIgnored_data() {
        QTest::addColumn<QString>("record");
        QTest::newRow("history") << "HistoryItem";
        QTest::newRow("bookmark") << "BookmarkItem";
        QTest::newRow("reading list") << "ReadingListItem";
    }
    void extraKeysAreIgnored() {
        QFETCH(QString, record);
        QJsonObject object = objectFor(record);
        object.insert("favicon", "data:,");
        object.insert("visitCount", 7);
        decodeAs(record, object);
    }

    void missingOrMistypedKeyFails_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("replacement"); // undefined: the key is removed
        QTest::addColumn<QString>("failingKey");
        const QJsonValue removed(QJsonValue::Undefined);
        for (const char* key : {"id", "url", "visitTime", "title"})
            QTest::addRow("HistoryItem without %s", key) << "HistoryItem" << key << removed << key;
        for (const char* key : {"id", "url", "title", "dateAdded"})
            QTest::addRow("BookmarkItem without %s", key) << "BookmarkItem" << key << removed << key;
        for (const char* key : {"id", "url", "title", "previewText", "dateAdded"})
            QTest::addRow("ReadingListItem without %s", key) << "ReadingListItem" << key << removed << key;
        QTest::newRow("id as text") << "HistoryItem"
                                    << "id" << QJsonValue("1") << "id";
        QTest::newRow("id with a fraction") << "HistoryItem"
                                            << "id" << QJsonValue(1.5) << "id";
        QTest::newRow("visitTime as text") << "HistoryItem"
                                           << "visitTime" << QJsonValue("2024-01-01") << "visitTime";
        QTest::newRow("title as number") << "HistoryItem"
                                         << "title" << QJsonValue(5) << "title";
        QTest::newRow("url null") << "HistoryItem"
                                  << "url" << QJsonValue(QJsonValue::Null) << "url";
        QTest::newRow("previewText as array") << "ReadingListItem"
                                              << "previewText" << QJsonValue(QJsonArray{}) << "previewText";
    }
    void missingOrMistypedKeyFails() {
        QFETCH(QString, record);
        QFETCH(QString, key);
        QFETCH(QJsonValue, replacement);
        QFETCH(QString, failingKey);
        QJsonObject object = objectFor(record);
        if (replacement.isUndefined())
            object.remove(key);
        else
            object.insert(key, replacement);
        try {
            decodeAs(record, object);
            QFAIL("decoding succeeded");
        } catch (const DecodingError& error) {
            QCOMPARE(error.key(), failingKey);
        }
    }

    void keysMatchLetterCase() {
        // A time key in lower case is not "visitTime": the record lacks its time.
        QJsonObject object = historyObject();
        object.insert("visittime", object.take("visitTime"));
        try {
            (void)HistoryItem::decode(object);
            QFAIL("decoding succeeded");
        } catch (const DecodingError& error) {
            QCOMPARE(error.kind(), DecodingError::Kind::KeyNotFound);
            QCOMPARE(error.key(), QStringLiteral("visitTime"));
        }
    }
};

VELK_TEST_MAIN(BrowserRecordsTest)
#include "tst_browserrecords.moc"
