/*
 * Runs ChatClient's live path against a local HTTP server. Before each test, init starts a server
 * that answers /v1/chat/completions with `m_response`, points the base-URL setting at it and
 * installs a key client sealing a known key. cleanup checks that this key appears in no console
 * line or log entry, then tears everything down. The tests cover the body sent for each call and
 * how options are parsed. They also cover how statuses, bodies and transport failures map to error
 * kinds and console lines, and that every way a request ends closes its connection. Base-URL and
 * key validation before sending are checked too, as are the registry's canned test options.
 */
#include "aesgcm.h"
#include "chatclient.h"
#include "chatservice.h"
#include "coding.h"
#include "console.h"
#include "domainerror.h"
#include "logger.h"
#include "loopbackserver.h"
#include "openaiclient.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace std::chrono_literals;

namespace {

const QString apiKey = QStringLiteral("sk-proj-Qa93kTz7LmWn0Rc5");
const QByteArray symmetricKey(32, '\x5a');

// Builds a key client whose stored key opens to `plaintext`. This lets a test supply a key that is
// not text or that differs from `apiKey`.
std::shared_ptr<APIKeyClient> keyClientSealing(const QByteArray& plaintext) {
    return std::make_shared<APIKeyClient>(
        QString::fromLatin1(symmetricKey.toBase64()),
        QString::fromLatin1(AesGcm::seal(plaintext, symmetricKey).combined().toBase64()));
}

// Wraps the choices in a completion-shaped object with fixed id and model. An empty array gives
// the "no choices" case.
QByteArray chatAnswer(const QJsonArray& choices) {
    return QJsonDocument(QJsonObject{{"id", "chatcmpl-7"}, {"model", "gpt-4o-mini"}, {"choices", choices}})
        .toJson(QJsonDocument::Compact);
}

// An undefined value omits "content" entirely, while QJsonValue::Null writes an explicit null.
// This lets the answers table tell a missing content from a null one.
QJsonObject choice(const QString& role, const QJsonValue& content) {
    QJsonObject message{{"role", role}};
    if (!content.isUndefined())
        message.insert("content", content);
    return {{"index", 0}, {"message", message}, {"finish_reason", "stop"}};
}

QByteArray assistantAnswer(const QString& text) {
    return chatAnswer({choice("assistant", text)});
}

// Every message has the same sender. The text goes in attributedBody, which the request sends as
// one user message's content.
Message message(std::int64_t id, const QString& text) {
    Message m;
    m.id = id;
    m.attributedBody = text;
    m.sender = QStringLiteral("+15551234567");
    return m;
}

// Unknown keys are ignored; a null content falls back to the reply.
const QString twoOptions =
    QString::fromUtf8(R"({"actions": [{"action": "Accept", "reply": "Sure, Saturday works!", "extra": 1}, )"
                      R"({"action": "Decline", "reply": "Not this week", "content": null}]})");

// The outcome the answers table expects: `options` means no exception; each other value names the
// error type the row must throw.
enum class Outcome { options, networkError, invalidResponseFormat, decodingError };

} // namespace

Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(std::chrono::milliseconds)

class ChatClientTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ConsoleCapture> m_console;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<Dependencies::Override<APIKeyClientKey>> m_keys;
    // The server handler reads this when each request arrives, so a test may replace it after init
    // and before its call.
    CannedResponse m_response;

    // Parses each recorded request body in arrival order.
    QList<QJsonObject> sentBodies() const {
        QList<QJsonObject> bodies;
        for (const RecordedRequest& request : m_server->requests())
            bodies.append(QJsonDocument::fromJson(request.body).object());
        return bodies;
    }

private Q_SLOTS:
    void init() {
        Defaults::removeAll();
        m_console = std::make_unique<ConsoleCapture>();
        m_log = std::make_unique<LogCapture>();
        m_server = std::make_unique<LoopbackServer>();
        m_response = {200, assistantAnswer(twoOptions)};
        // The handler captures `this` and returns the current `m_response`, not a copy taken now.
        m_server->on("/v1/chat/completions", [this](const RecordedRequest&) { return m_response; });
        QUrl base = m_server->url();
        // The setting ends at /v1, so the client's request path must be /v1/chat/completions to
        // reach the handler above.
        base.setPath("/v1");
        Defaults::set(OpenAI::baseURLKey(), base);
        m_keys = std::make_unique<Dependencies::Override<APIKeyClientKey>>(keyClientSealing(apiKey.toUtf8()));
    }

    // Whatever a test did, the key went out only in the request's header.
    void cleanup() {
        for (const QString& line : m_console->lines())
            QVERIFY2(!line.contains(apiKey), qPrintable(line));
        for (const LogEntry& entry : m_log->entries())
            QVERIFY2(!entry.text.contains(apiKey), qPrintable(entry.text));
        // Teardown runs in reverse order of init: the key override first, the captures last, after
        // they have been checked.
        m_keys.reset();
        m_server.reset();
        m_log.reset();
        m_console.reset();
    }

    void generateReplyOptionsSendsThePromptAndTheMessages() {
        const QList<AIReplyOption> options = TestSupport::await(
            ChatClient::live().generateReplyOptions({message(1, "Hey, want to grab coffee this weekend?"),
                                                     message(2, "Or next week\nif that's easier")},
                                                    ConversationStyle::professional));

        // In twoOptions the first option has no content, and the second has a null one. Both fall
        // back to the reply, so option 1's content is "Not this week".
        QCOMPARE(options.size(), 2);
        QCOMPARE(options[0].action, QStringLiteral("Accept"));
        QCOMPARE(options[0].reply, QStringLiteral("Sure, Saturday works!"));
        QCOMPARE(options[0].content, options[0].reply);
        QCOMPARE(options[1].content, QStringLiteral("Not this week"));

        QCOMPARE(m_server->requests().size(), 1);
        const RecordedRequest request = m_server->requests().first();
        QCOMPARE(request.headers.value("authorization"), "Bearer " + apiKey.toUtf8());
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        // The body holds the system prompt for the chosen style and then one user message per
        // input message, in order, with line breaks kept. The response format is a JSON object;
        // the model name is fixed.
        const QJsonObject expected{
            {"model", "gpt-4o-mini"},
            {"messages",
             QJsonArray{
                 QJsonObject{{"role", "system"}, {"content", systemPrompt(ConversationStyle::professional)}},
                 QJsonObject{{"role", "user"}, {"content", "Hey, want to grab coffee this weekend?"}},
                 QJsonObject{{"role", "user"}, {"content", "Or next week\nif that's easier"}}}},
            {"response_format", QJsonObject{{"type", "json_object"}}}};
        QCOMPARE(sentBodies().first(), expected);
        QVERIFY(m_console->lines().isEmpty());
    }

    void noMessagesSendTheSystemPromptAlone() {
        (void)TestSupport::await(ChatClient::live().generateReplyOptions({}, ConversationStyle::concise));
        const QJsonArray messages = sentBodies().first().value("messages").toArray();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].toObject(),
                 (QJsonObject{{"role", "system"}, {"content", systemPrompt(ConversationStyle::concise)}}));
    }

    void generateNewReplyAsksForOne() {
        m_response = {200,
                      assistantAnswer(R"({"action": "Later", "reply": "Talk tonight?", "content": "c"})")};
        const AIReplyOption option = TestSupport::await(
            ChatClient::live().generateNewReply({message(3, "ping")}, ConversationStyle::friendly));
        QCOMPARE(option.action, QStringLiteral("Later"));
        QCOMPARE(option.reply, QStringLiteral("Talk tonight?"));
        QCOMPARE(option.content, QStringLiteral("c"));
        const QJsonArray messages = sentBodies().first().value("messages").toArray();
        // generateNewReply uses the same prompt as generateReplyOptions with one extra line
        // appended. It reads the answer as a single option object rather than an "actions" list.
        QCOMPARE(messages[0].toObject().value("content").toString(),
                 systemPrompt(ConversationStyle::friendly) +
                     QStringLiteral("\nGenerate a single new reply option."));
        QCOMPARE(messages[1].toObject().value("content").toString(), QStringLiteral("ping"));
    }

    void sendMessageHandsBackTheResult() {
        // sendMessage hands back every choice as received, including one from the user. This
        // differs from option parsing, where a user first choice is invalid.
        m_response = {200, chatAnswer({choice("assistant", "one"), choice("user", "two")})};
        const OpenAI::ChatResult result = TestSupport::await(ChatClient::live().sendMessage(
            OpenAI::ChatMessage::system("first"), OpenAI::ChatMessage::user("second")));
        QCOMPARE(result.choices.size(), 2);
        QCOMPARE(result.choices[1].message, OpenAI::ChatMessage::user("two"));
        const QJsonArray messages = sentBodies().first().value("messages").toArray();
        QCOMPARE(messages, (QJsonArray{QJsonObject{{"role", "system"}, {"content", "first"}},
                                       QJsonObject{{"role", "user"}, {"content", "second"}}}));
    }

    void answers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("description");

        // For a 401 the console line carries the status and the body's error.message; the 500
        // row's body is not JSON, so only the status is printed.
        QTest::newRow("401") << 401 << QByteArray(R"({"error": {"message": "Incorrect API key provided."}})")
                             << Outcome::networkError << R"(httpStatus(401, "Incorrect API key provided."))";
        QTest::newRow("500") << 500 << QByteArray("oops") << Outcome::networkError << "httpStatus(500)";
        // A reply body that cannot be read as a completion counts as a network error with one
        // console line, not as a decoding error.
        QTest::newRow("invalid JSON") << 200 << QByteArray("{\"choices\": [{") << Outcome::networkError << "";
        QTest::newRow("not UTF-8") << 200 << QByteArray("{\"choices\": [\"\xc0\xaf\"]}")
                                   << Outcome::networkError << "";
        // These four rows reach a well-formed completion that has no usable assistant content.
        // Each gives DomainError code 1 and prints nothing.
        QTest::newRow("no choices") << 200 << chatAnswer({}) << Outcome::invalidResponseFormat << "";
        QTest::newRow("first choice from the user")
            << 200 << chatAnswer({choice("user", twoOptions), choice("assistant", twoOptions)})
            << Outcome::invalidResponseFormat << "";
        QTest::newRow("content missing") << 200 << chatAnswer({choice("assistant", QJsonValue::Undefined)})
                                         << Outcome::invalidResponseFormat << "";
        QTest::newRow("content null") << 200 << chatAnswer({choice("assistant", QJsonValue::Null)})
                                      << Outcome::invalidResponseFormat << "";
        // From here the content exists but does not decode into options. DecodingError names the
        // first missing key, such as the "reply" of the second option.
        QTest::newRow("no actions") << 200 << assistantAnswer("{\"options\": []}") << Outcome::decodingError
                                    << "No value associated with key \"actions\".";
        QTest::newRow("an option without reply")
            << 200 << assistantAnswer(R"({"actions": [{"action": "A", "reply": "a"}, {"action": "B"}]})")
            << Outcome::decodingError << "No value associated with key \"reply\".";
        QTest::newRow("an option without action")
            << 200 << assistantAnswer(R"({"actions": [{"reply": "a"}]})") << Outcome::decodingError
            << "No value associated with key \"action\".";
        QTest::newRow("text that is not JSON")
            << 200 << assistantAnswer("Sure! Here are some replies:") << Outcome::decodingError << "";
        QTest::newRow("truncated text") << 200 << assistantAnswer("{\"actions\": [{\"action\": \"A\", \"rep")
                                        << Outcome::decodingError << "";
        // 5000 open brackets must end in a decoding error; the test gives no other outcome for
        // this row.
        QTest::newRow("deeply nested text")
            << 200 << assistantAnswer(QString(5000, QLatin1Char('['))) << Outcome::decodingError << "";
        // An empty "actions" list is a success with zero options.
        QTest::newRow("empty list") << 200 << assistantAnswer(R"({"actions": []})") << Outcome::options << "";
    }
    void answers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Outcome, outcome);
        QFETCH(QString, description);
        m_response = {status, body};

        // The row's outcome must match the branch that runs. A success asserts `options`, and each
        // catch asserts its own error kind.
        try {
            const auto options = TestSupport::await(
                ChatClient::live().generateReplyOptions({message(1, "hi")}, ConversationStyle::friendly));
            QCOMPARE(outcome, Outcome::options);
            QVERIFY(options.isEmpty());
            QVERIFY(m_console->lines().isEmpty());
        } catch (const OpenAIClientError& error) {
            QCOMPARE(outcome, Outcome::networkError);
            QCOMPARE(error.kind(), OpenAIClientError::Kind::networkError);
            // The failure itself is the one line written out, nothing before it.
            QCOMPARE(m_console->lines().size(), 1);
            // The error's description wraps the one console line. For example, the 500 row gives
            // "networkError(httpStatus(500))".
            QCOMPARE(error.description(), "networkError(" + m_console->lines().first() + ")");
            if (!description.isEmpty())
                QCOMPARE(m_console->lines().first(), description);
            QVERIFY(error.underlying());
        } catch (const DomainError& error) {
            QCOMPARE(outcome, Outcome::invalidResponseFormat);
            QCOMPARE(error.domain(), QStringLiteral("ChatClient"));
            QCOMPARE(error.code(), 1);
            QCOMPARE(error.localizedDescription(), std::optional<QString>("Invalid response format"));
            QVERIFY(m_console->lines().isEmpty());
        } catch (const DecodingError& error) {
            QCOMPARE(outcome, Outcome::decodingError);
            if (!description.isEmpty())
                QCOMPARE(error.description(), description);
            QVERIFY(m_console->lines().isEmpty());
        }
        // Every outcome costs exactly one request, which shows that no failure is retried.
        QCOMPARE(m_server->requests().size(), 1);
    }

    void transportFailuresAreNetworkErrors_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("time-out") << "time-out";
        QTest::newRow("closed connection") << "closed";
        QTest::newRow("refused connection") << "refused";
    }
    void transportFailuresAreNetworkErrors() {
        QFETCH(QString, kind);
        // The raw server sends nothing back; its URL is used only for the "closed" row.
        RawLoopbackServer closing{QByteArray()};
        auto client = std::make_shared<OpenAIClient>();
        if (kind == "time-out") {
            // With `hold` set, the loopback server does not answer, so the client's 150 ms limit
            // ends the request well inside the 20 s await.
            m_response.hold = true;
            client->requestTimeout = 150ms;
        } else {
            Defaults::set(OpenAI::baseURLKey(), kind == "closed" ? closing.url() : refusingURL());
        }
        // The override installs a fresh OpenAIClient for this test, so the changed time-out and
        // base URL apply to it alone.
        Dependencies::Override<OpenAIClientKey> openai(client);
        try {
            (void)TestSupport::await(ChatClient::live().generateReplyOptions({}, ConversationStyle::friendly),
                                     20s);
            QFAIL("the request succeeded");
        } catch (const OpenAIClientError& error) {
            QCOMPARE(error.kind(), OpenAIClientError::Kind::networkError);
            QCOMPARE(m_console->lines().size(), 1);
            if (kind == "time-out")
                QCOMPARE(m_console->lines().first(), QStringLiteral("timedOut"));
            else
                QVERIFY(m_console->lines().first().startsWith("connectionFailed("));
        }
    }

    // The application makes a service for each request and lets go of it when the
    // request ends, however that is: the service, its network manager and the
    // reply must not go away under a signal the reply is still delivering (the
    // sanitizer build sees any use after release), and the connection is closed.
    void everyWayARequestEndsLeavesNothingBehind_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("ownerLetsGo");
        QTest::addColumn<std::chrono::milliseconds>("timeout");
        QTest::addColumn<QString>("line");

        QTest::newRow("an answer over the size limit")
            << "flood" << false << std::chrono::milliseconds(60s)
            << R"(invalidResponse("the answer is larger than 16777216 bytes"))";
        QTest::newRow("an answer that trickles past the time-out")
            << "trickle" << false << std::chrono::milliseconds(300ms) << "timedOut";
        QTest::newRow("a connection dropped halfway")
            << "truncated" << false << std::chrono::milliseconds(60s) << "connectionFailed(";
        QTest::newRow("an error status")
            << "error status" << false << std::chrono::milliseconds(60s) << "httpStatus(503)";
        QTest::newRow("the caller gone while it runs")
            << "trickle" << true << std::chrono::milliseconds(300ms) << "timedOut";
    }
    void everyWayARequestEndsLeavesNothingBehind() {
        QFETCH(QString, server);
        QFETCH(bool, ownerLetsGo);
        QFETCH(std::chrono::milliseconds, timeout);
        QFETCH(QString, line);

        // 1 GiB offered at up to 64 MiB a second; one byte every 20 ms.
        StreamingLoopbackServer flood({1 << 30, 64 << 10, 1ms});
        StreamingLoopbackServer trickle({1 << 20, 1, 20ms});
        // The header promises 5000 bytes, but only the opening text and 2000 spaces follow. This
        // is the "dropped halfway" row, which must fail as connectionFailed.
        RawLoopbackServer truncated(QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                               "Content-Length: 5000\r\n\r\n{\"choices\": [") +
                                    QByteArray(2000, ' '));
        // The 503 with an empty body is used only by the "error status" row, which keeps the main
        // server's URL.
        m_response = {503, QByteArray()};
        QUrl base = server == "flood"       ? flood.url()
                    : server == "trickle"   ? trickle.url()
                    : server == "truncated" ? truncated.url()
                                            : m_server->url();
        base.setPath("/v1");
        Defaults::set(OpenAI::baseURLKey(), base);
        auto client = std::make_shared<OpenAIClient>();
        client->requestTimeout = timeout;
        auto openai = std::make_unique<Dependencies::Override<OpenAIClientKey>>(client);
        // After this reset the registry override is the client's last owner. Dropping `openai`
        // then releases the client while its request is running.
        client.reset();

        auto request =
            ChatClient::live().generateReplyOptions({message(1, "hi")}, ConversationStyle::friendly);
        // The owner-drops case waits for the trickle server to be connected, then drops the
        // request and the client mid-transfer. The time-out must still produce its one console
        // line.
        if (ownerLetsGo) {
            QTRY_COMPARE_WITH_TIMEOUT(trickle.connectionCount(), 1, 20000);
            { [[maybe_unused]] auto dropped = std::move(request); }
            openai.reset();
            QTRY_COMPARE_WITH_TIMEOUT(m_console->lines().size(), 1, 20000);
        } else {
            try {
                (void)TestSupport::await(std::move(request), 20s);
                QFAIL("the request succeeded");
            } catch (const OpenAIClientError& error) {
                QCOMPARE(error.kind(), OpenAIClientError::Kind::networkError);
            }
        }
        // Both ways of ending must print exactly one line, starting with the row's expected text.
        QCOMPARE(m_console->lines().size(), 1);
        QVERIFY2(m_console->lines().first().startsWith(line), qPrintable(m_console->lines().first()));
        // Open connections on both streaming servers must fall to zero, showing that every ending
        // closes its connection.
        QTRY_COMPARE_WITH_TIMEOUT(flood.openConnections() + trickle.openConnections(), 0, 20000);
        // What was let go of is released now; nothing may touch it afterwards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Only an unset or empty setting means the public service; any other value
    // that is not an http(s) address fails every request before anything is sent.
    void anAddressThatIsNotHttpSendsNothing_data() {
        QTest::addColumn<QString>("setting"); // %1: the loopback server's port
        QTest::addColumn<bool>("sent");
        QTest::newRow("a blank in the host") << "http://my llm.local:%1/v1" << false;
        QTest::newRow("a blank in the path") << "http://127.0.0.1:%1/v 1" << false;
        QTest::newRow("a stray percent sign") << "http://127.0.0.1:%1/v1%" << false;
        QTest::newRow("no scheme") << "127.0.0.1:%1/v1" << false;
        QTest::newRow("another scheme") << "ftp://127.0.0.1:%1/v1" << false;
        QTest::newRow("no host") << "http:///v1" << false;
        QTest::newRow("a bare word") << "localhost" << false;
        QTest::newRow("http") << "http://127.0.0.1:%1/v1" << true;
        QTest::newRow("an upper-case scheme") << "HTTP://127.0.0.1:%1/v1" << true;
    }
    void anAddressThatIsNotHttpSendsNothing() {
        QFETCH(QString, setting);
        QFETCH(bool, sent);
        // Rows containing %1 get the loopback server's port; the others are used as written.
        const QString text = setting.contains("%1") ? setting.arg(m_server->url().port()) : setting;
        // A plain string key with the same name and domain stores the raw text. This way even
        // values that do not parse as URLs reach the setting unchanged.
        Defaults::set(
            Defaults::Key<QString>(OpenAI::baseURLKey().name(), QString(), OpenAI::baseURLKey().domain()),
            text);

        // Two requests per row show that a bad address fails each request anew, adding one console
        // line each time, and that a good one serves both.
        for (int request = 1; request <= 2; ++request) {
            try {
                const auto options = TestSupport::await(
                    ChatClient::live().generateReplyOptions({message(1, "hi")}, ConversationStyle::friendly));
                QVERIFY(sent);
                QCOMPARE(options.size(), 2);
            } catch (const OpenAIClientError& error) {
                QVERIFY(!sent);
                QCOMPARE(error.kind(), OpenAIClientError::Kind::networkError);
                // One line per request, naming the setting.
                QCOMPARE(m_console->lines().size(), request);
                QVERIFY2(m_console->lines().last().startsWith(
                             "invalidBaseURL(\"chatCompletionsBaseURL is not an http(s) address"),
                         qPrintable(m_console->lines().last()));
            }
        }
        // Two requests reach the server when the address is valid, and none otherwise.
        QCOMPARE(m_server->requests().size(), sent ? 2 : 0);
    }

    void anEmptyKeySendsNothing() {
        // The init key override is dropped first so that only this empty key client is installed.
        m_keys.reset();
        // An empty key and sealed text print the size error while decrypting, and the request then
        // fails as invalidAPIKey before anything is sent.
        Dependencies::Override<APIKeyClientKey> keys(std::make_shared<APIKeyClient>(QString(), QString()));
        try {
            (void)TestSupport::await(
                ChatClient::live().generateReplyOptions({}, ConversationStyle::friendly));
            QFAIL("the request succeeded");
        } catch (const OpenAIClientError& error) {
            QCOMPARE(error.kind(), OpenAIClientError::Kind::invalidAPIKey);
            QCOMPARE(error.description(), QStringLiteral("invalidAPIKey"));
        }
        QCOMPARE(m_server->requests().size(), 0);
        QCOMPARE(m_console->lines(), QStringList{"Decryption Error: incorrectParameterSize"});
    }

    void aKeyThatIsNotTextGoesOutAsDecryptionFailed() {
        m_keys.reset();
        // A key that opens to bytes that are not text becomes "DecryptionFailed". It is still sent
        // as the bearer token, as the recorded header shows.
        Dependencies::Override<APIKeyClientKey> keys(keyClientSealing("\xff\xfe"));
        m_response = {
            401, QByteArray(R"({"error": {"message": "Incorrect API key provided: DecryptionFailed"}})")};
        QVERIFY_THROWS_EXCEPTION(
            OpenAIClientError,
            TestSupport::await(ChatClient::live().generateReplyOptions({}, ConversationStyle::friendly)));
        QCOMPARE(m_server->requests().first().headers.value("authorization"),
                 QByteArray("Bearer DecryptionFailed"));
    }

    void aServiceEchoingTheKeyDoesNotPrintIt() {
        // The 401 message echoes the real key. The console line must show "<redacted>" in its
        // place, and cleanup then checks that the key was never printed.
        m_response = {401, QByteArray(R"({"error": {"message": "Incorrect API key provided: )") +
                               apiKey.toUtf8() + "\"}}"};
        QVERIFY_THROWS_EXCEPTION(
            OpenAIClientError,
            TestSupport::await(ChatClient::live().generateReplyOptions({}, ConversationStyle::friendly)));
        QCOMPARE(m_console->lines(),
                 QStringList{R"(httpStatus(401, "Incorrect API key provided: <redacted>"))"});
    }

    void parseReplyOptionUsesCode2() {
        // parseReplyOption fails with code 2 when there are no choices, unlike the code 1 that
        // generateReplyOptions reports.
        const OpenAI::ChatResult empty;
        try {
            (void)ChatClient::parseReplyOption(empty);
            QFAIL("parsed");
        } catch (const DomainError& error) {
            QCOMPARE(error.code(), 2);
            QCOMPARE(error.description(),
                     QStringLiteral(R"(Error Domain=ChatClient Code=2 "Invalid response format")"));
        }
        const OpenAI::ChatResult single{
            "", "", {{0, {OpenAI::Role::assistant, R"({"action": "A", "reply": "r"})"}, {}}}};
        QCOMPARE(ChatClient::parseReplyOption(single).content, QStringLiteral("r"));
    }

    void decodingTwiceGivesNewIdentifiers() {
        const OpenAI::ChatResult result{"", "", {{0, {OpenAI::Role::assistant, twoOptions}, {}}}};
        // Decoding the same result twice must give different ids: ids are made fresh for each
        // option rather than taken from the text.
        const auto first = ChatClient::parseReplyOptions(result);
        const auto second = ChatClient::parseReplyOptions(result);
        QCOMPARE(first.size(), 2);
        QVERIFY(first[0].id != second[0].id);
        QVERIFY(first[0].id != first[1].id);
        QCOMPARE(first[0].reply, second[0].reply);
    }

    void testValueGivesTheFixtures() {
        // The registry's value in tests is the test client. It answers with fixed options and
        // sends no request, as the final count shows.
        const ChatClient client = Dependencies::get<ChatClientKey>();
        const auto options = TestSupport::await(client.generateReplyOptions({}, ConversationStyle::friendly));
        QCOMPARE(options.size(), 3);
        QCOMPARE(options[0].action, QStringLiteral("Positive response"));
        QCOMPARE(options[0].reply,
                 QStringLiteral("Hi there! I'm doing great, thanks for asking. How about you?"));
        QCOMPARE(options[1].action, QStringLiteral("Neutral response"));
        QCOMPARE(options[1].reply, QStringLiteral("Hello! I'm good, thanks. How's your day going so far?"));
        QCOMPARE(options[2].action, QStringLiteral("Enthusiastic response"));
        QCOMPARE(options[2].reply,
                 QStringLiteral("Hey! I'm fantastic, thanks for checking in. What's new with you?"));
        for (const AIReplyOption& option : options)
            QCOMPARE(option.content, option.reply);
        const auto single = TestSupport::await(client.generateNewReply({}, ConversationStyle::concise));
        QCOMPARE(single.action, QStringLiteral("New reply"));
        QCOMPARE(single.reply, QStringLiteral("Here's a new reply option based on the conversation."));
        QCOMPARE(single.content, single.reply);
        QCOMPARE(m_server->requests().size(), 0);
    }
};

VELK_TEST_MAIN(ChatClientTest)
#include "tst_chatclient.moc"
