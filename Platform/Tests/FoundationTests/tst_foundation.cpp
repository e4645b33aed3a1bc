/*
 * Checks the foundation helpers on fixed inputs: Date's reference point and ScopedClock override,
 * tilde expansion and home lookup driven by the HOME variable, and the coding readers that take
 * typed values from JSON and throw DecodingError.
 */
#include "coding.h"
#include "date.h"
#include "homefolder.h"
#include "testsupport.h"

class FoundationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void datesCountFrom2001() {
        // 978307200 seconds after 1970 is the reference date: its interval is zero, and Date(0)
        // prints it as midnight on 1 January 2001.
        QCOMPARE(Date::fromTimeIntervalSince1970(978307200.0).timeIntervalSinceReferenceDate(), 0.0);
        // 1 January of year 1 in the Julian reckoning the system's calendar uses before 1582.
        QCOMPARE(Date::distantPast().timeIntervalSince1970(), -62135769600.0);
        // The interval since 2001 is -62135769600 - 978307200 = -63114076800 seconds, which is
        // -6.31140768e19 in nanoseconds.
        QCOMPARE(Date::distantPast().timeIntervalSinceReferenceDate() * 1e9, -6.31140768e+19);
        QVERIFY(Date(1.0) > Date(0.5));
        QCOMPARE(Date(10.0).timeIntervalSince(Date(4.0)), 6.0);
        QCOMPARE(Date(0).toString(), QStringLiteral("2001-01-01T00:00:00.000Z"));
    }

    void clockIsASeam() {
        const Date before = Date::now();
        {
            // Inside the block now() returns the ScopedClock's date; after it the real clock is
            // back, no earlier than before.
            ScopedClock clock(Date(1234.5));
            QCOMPARE(Date::now(), Date(1234.5));
        }
        QVERIFY(Date::now() >= before);
    }

    void tildeExpansion_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expanded");
        QTest::newRow("home") << "~" << "/home/someone";
        QTest::newRow("under home") << "~/Library/Messages/chat.db" << "/home/someone/Library/Messages/chat.db";
        QTest::newRow("absolute") << "/tmp/chat.db" << "/tmp/chat.db";
        // Only a bare "~" or a "~/" prefix is replaced; "~name" and relative paths pass through
        // unchanged.
        QTest::newRow("other user's home is left alone") << "~other/x" << "~other/x";
        QTest::newRow("relative") << "Library/x" << "Library/x";
    }
    void tildeExpansion() {
        QFETCH(QString, path);
        QFETCH(QString, expanded);
        const QByteArray saved = qgetenv("HOME");
        qputenv("HOME", "/home/someone");
        QCOMPARE(expandTilde(path), expanded);
        qputenv("HOME", saved);
    }

    void homeFallsBackToThePasswordDatabase() {
        const QByteArray saved = qgetenv("HOME");
        qunsetenv("HOME");
        QVERIFY(homeDirectory().startsWith(QLatin1Char('/')));
        qputenv("HOME", "relative/path");
        QVERIFY(homeDirectory().startsWith(QLatin1Char('/')));
        qputenv("HOME", saved);
    }

    void decodingNamesTheMissingKey() {
        const QJsonObject object{{"a", 1}, {"s", "text"}, {"n", QJsonValue::Null}};
        QCOMPARE(coding::requireInt64(object, "a"), 1);
        try {
            coding::requireString(object, "missing");
            QFAIL("no error");
        } catch (const DecodingError& error) {
            QCOMPARE(error.kind(), DecodingError::Kind::KeyNotFound);
            QCOMPARE(error.key(), QStringLiteral("missing"));
        }
        // A key of the wrong type throws too, and a JSON null fails a required read while an
        // optional read yields an empty value.
        QVERIFY_THROWS_EXCEPTION(DecodingError, coding::requireString(object, "a"));
        QVERIFY_THROWS_EXCEPTION(DecodingError, coding::requireInt64(object, "n"));
        QVERIFY(!coding::optionalString(object, "n"));
        QVERIFY_THROWS_EXCEPTION(DecodingError, coding::parseObject("{not json"));
    }

    void largeIntegersSurviveJson() {
        const qint64 big = 9007199254740993LL; // not representable as a double
        // 2^53 + 1 comes back intact only if parseObject keeps integers exact; requireInt64 also
        // refuses a number with a fraction.
        const QJsonObject object = coding::parseObject(QByteArrayLiteral("{\"id\": 9007199254740993}"));
        QCOMPARE(coding::requireInt64(object, "id"), big);
        QVERIFY_THROWS_EXCEPTION(DecodingError, coding::requireInt64(coding::parseObject("{\"id\": 1.5}"), "id"));
    }
};

VELK_TEST_MAIN(FoundationTest)
#include "tst_foundation.moc"
