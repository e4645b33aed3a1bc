#include "aireplyoption.h"
#include "coding.h"
#include "imessageclient.h"
#include "replyoptionsrepository.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

class ReplyOptionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void optionCoding() {
        const AIReplyOption option(QStringLiteral("Accept"), QStringLiteral("Sure \"soon\""));
        QCOMPARE(option.content, option.reply);
        QCOMPARE(
            option.encode(),
            (QJsonObject{{"action", "Accept"}, {"reply", "Sure \"soon\""}, {"content", "Sure \"soon\""}}));
        QCOMPARE(
            option.encodedJSON(),
            QByteArray(
                "{\"action\":\"Accept\",\"reply\":\"Sure \\\"soon\\\"\",\"content\":\"Sure \\\"soon\\\"\"}"));

        const AIReplyOption decoded = AIReplyOption::decode(option.encode());
        QVERIFY(decoded.id != option.id);
        QCOMPARE(decoded.action, option.action);
        QCOMPARE(decoded.content, option.content);
    }

    void optionDecoding_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("content given")
            << QByteArray(R"({"action": "a", "reply": "r", "content": "c"})") << "c"
            << "";
        QTest::newRow("content absent") << QByteArray(R"({"action": "a", "reply": "r"})") << "r"
                                        << "";
        QTest::newRow("content null")
            << QByteArray(R"({"action": "a", "reply": "r", "content": null})") << "r"
            << "";
        QTest::newRow("id ignored") << QByteArray(R"({"id": "x", "action": "a", "reply": "r"})") << "r"
                                    << "";
        QTest::newRow("reply missing") << QByteArray(R"({"action": "a"})") << ""
                                       << "No value associated with key \"reply\".";
        QTest::newRow("action a number") << QByteArray(R"({"action": 1, "reply": "r"})") << ""
                                         << "Expected to decode String for key \"action\".";
        QTest::newRow("content a number")
            << QByteArray(R"({"action": "a", "reply": "r", "content": 3})") << ""
            << "Expected to decode String for key \"content\".";
    }
    void optionDecoding() {
        QFETCH(QByteArray, json);
        QFETCH(QString, content);
        QFETCH(QString, error);
        try {
            const AIReplyOption option = AIReplyOption::decode(coding::parseObject(json));
            QVERIFY(error.isEmpty());
            QCOMPARE(option.content, content);
        } catch (const DecodingError& e) {
            QCOMPARE(e.description(), error);
        }
    }

    void replyOptionsKeepTheListOrder() {
        const auto options = ReplyOptions::decode(coding::parseObject(
            R"({"actions": [{"action": "1", "reply": "a"}, {"action": "2", "reply": "b"}, {"action": "3", "reply": "c"}]})"));
        QCOMPARE(options.actions.size(), 3);
        QCOMPARE(options.actions[2].action, QStringLiteral("3"));
        QVERIFY_THROWS_EXCEPTION(DecodingError,
                                 ReplyOptions::decode(coding::parseObject(R"({"actions": [1]})")));
        QVERIFY_THROWS_EXCEPTION(DecodingError,
                                 ReplyOptions::decode(coding::parseObject(R"({"actions": {}})")));
    }

    void fileRepositoryMakesItsFolder() {
        QTemporaryDir base;
        const QString missing = base.filePath("not/yet/there");
        FileReplyOptionsRepository repository(missing);
        QCOMPARE(repository.replyOptionsDirectory(), missing + "/.velk/ReplyOptions");
        QVERIFY(QDir(repository.replyOptionsDirectory()).exists());
    }

    void fileRepositoryDefaultsToDocuments() {
        TestSupport::ScopedHome home;
        FileReplyOptionsRepository repository;
        QCOMPARE(repository.replyOptionsDirectory(), home.filePath("Documents/.velk/ReplyOptions"));
        QVERIFY(QDir(repository.replyOptionsDirectory()).exists());
    }

    void fileRepositoryOverAFileIsStillMade() {
        QTemporaryDir base;
        QFile blocker(base.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        FileReplyOptionsRepository repository(blocker.fileName());
        QVERIFY(!QDir(repository.replyOptionsDirectory()).exists());
    }

    void registryGivesOneInMemoryRepository() {
        const auto first = Dependencies::get<ReplyOptionsRepositoryKey>();
        QVERIFY(dynamic_cast<InMemoryReplyOptionsRepository*>(first.get()));
        QVERIFY(static_cast<InMemoryReplyOptionsRepository*>(first.get())->replyOptionsDict.isEmpty());
        QCOMPARE(Dependencies::get<ReplyOptionsRepositoryKey>(), first);
        iMessageClient client;
        QVERIFY(client.metaObject());
    }
};

VELK_TEST_MAIN(ReplyOptionsTest)
#include "tst_replyoptions.moc"
