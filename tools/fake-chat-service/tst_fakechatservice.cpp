/*
 * Calls FakeChatService::answer directly, with no server, and runs its output through the
 * application's ChatResult decoder and ChatClient parsers, so any change to the shape of the
 * fake's answer that the application cannot read fails here. request builds a body with one system
 * message followed by user messages, and decoded turns an Answer back into bytes for the decoder.
 * The data rows cover each draft branch with a different tone, and two bodies that must be refused
 * with status 400.
 */
#include "chat.h"
#include "chatclient.h"
#include "fakechatservice.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The system message comes first and the user messages follow in order; the last entry of received
// is the one the fake keys on.
QByteArray request(const QString& system, const QStringList& received) {
    QJsonArray messages{QJsonObject{{"role", "system"}, {"content", system}}};
    for (const QString& text : received)
        messages.append(QJsonObject{{"role", "user"}, {"content", text}});
    return QJsonDocument(QJsonObject{{"model", "gpt-4o-mini"}, {"messages", messages}}).toJson();
}

OpenAI::ChatResult decoded(const FakeChatService::Answer& answer) {
    return OpenAI::ChatResult::decode(QJsonDocument(answer.body).toJson());
}

} // namespace

class FakeChatServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The application's own decoders take the drafts.
    void answersDraftsTheApplicationReads_data() {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("firstAction");
        // "Dinner on Friday?" also holds a '?', but the invitation check runs first, so the
        // expected action is Accept.
        QTest::newRow("invitation") << "Be friendly."
                                    << "Dinner on Friday?"
                                    << "Accept";
        // The professional tone changes only the reply text, so the action label is unchanged.
        QTest::newRow("question") << "Be professional."
                                  << "Did you send the report?"
                                  << "Answer yes";
        // The concise tone shortens replies, and the loop below checks that none is cut to
        // nothing.
        QTest::newRow("thanks") << "Be concise."
                                << "Thanks for yesterday"
                                << "You're welcome";
        QTest::newRow("anything else") << ""
                                       << "I got the job"
                                       << "Acknowledge";
    }
    void answersDraftsTheApplicationReads() {
        QFETCH(QString, system);
        QFETCH(QString, last);
        QFETCH(QString, firstAction);
        // "hey" is sent first, so the expected action shows that only the last user message
        // decides.
        const auto answer = FakeChatService::answer(request(system, {"hey", last}));
        QCOMPARE(answer.status, 200);
        const QList<AIReplyOption> options = ChatClient::parseReplyOptions(decoded(answer));
        QCOMPARE(options.size(), 3);
        QCOMPARE(options.first().action, firstAction);
        for (const AIReplyOption& option : options)
            QVERIFY(!option.reply.isEmpty());
        // The single-option parser reads the top-level action, which answer fills from the first
        // draft.
        QCOMPARE(ChatClient::parseReplyOption(decoded(answer)).action, firstAction);
    }

    void refusesWhatIsNotARequest_data() {
        QTest::addColumn<QByteArray>("body");
        // "{" does not parse, so the document is not an object.
        QTest::newRow("not JSON") << QByteArray("{");
        // A valid object without "messages" exercises the second refusal.
        QTest::newRow("no messages") << QByteArray("{\"model\":\"x\"}");
    }
    void refusesWhatIsNotARequest() {
        QFETCH(QByteArray, body);
        const auto answer = FakeChatService::answer(body);
        QCOMPARE(answer.status, 400);
        QVERIFY(answer.body.value("error").toObject().contains("message"));
    }
};

VELK_TEST_MAIN(FakeChatServiceTest)
#include "tst_fakechatservice.moc"
