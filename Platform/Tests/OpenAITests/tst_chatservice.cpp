#include "chatservice.h"
#include "loopbackserver.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <algorithm>
#include <vector>

using namespace OpenAI;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(ServiceError::Kind)

namespace {

const QString token = QStringLiteral("sk-test-0123456789abcdef");

QByteArray answer(const QString& role, const QJsonValue& content) {
    QJsonObject message{{"role", role}};
    if (!content.isUndefined())
        message.insert("content", content);
    const QJsonObject result{
        {"id", "chatcmpl-1"},
        {"object", "chat.completion"},
        {"model", "gpt-4o-mini"},
        {"choices", QJsonArray{QJsonObject{{"index", 0}, {"message", message}, {"finish_reason", "stop"}}}}};
    return QJsonDocument(result).toJson(QJsonDocument::Compact);
}

ChatQuery query() {
    return {{ChatMessage::system("Be brief."), ChatMessage::user("Hi"), ChatMessage::user("Still there?")},
            "gpt-4o-mini",
            ResponseFormat::jsonObject()};
}

Configuration configuration(const QUrl& baseURL, std::chrono::milliseconds timeout = 60s) {
    Configuration c;
    c.token = token;
    c.baseURL = baseURL;
    c.timeout = timeout;
    return c;
}

// The threads of this process that Qt's network managers run, by the name Linux
// keeps of each thread (the first 15 bytes of the class name Qt gives it).
int networkThreads() {
    int count = 0;
    for (const QFileInfo& task :
         QDir(QStringLiteral("/proc/self/task")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(task.filePath() + QStringLiteral("/comm"));
        if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("QNetworkAccess"))
            ++count;
    }
    return count;
}

QUrl withPath(QUrl url, const QString& path) {
    url.setPath(path);
    return url;
}

// The token that tells the requests of one test apart.
QString numbered(int i) {
    return QStringLiteral("sk-%1").arg(i);
}

int numberOf(const RecordedRequest& request) {
    return request.headers.value("authorization").mid(qsizetype(sizeof "Bearer sk-") - 1).toInt();
}

QList<int> numbersReceived(const LoopbackServer& server) {
    QList<int> numbers;
    for (const RecordedRequest& request : server.requests())
        numbers.append(numberOf(request));
    return numbers;
}

const CannedResponse anAnswer{200, answer("assistant", "{\"actions\": []}")};

// Answers the requests of the given numbers at once, and holds the others until
// the test answers them.
void answerAtOnce(LoopbackServer& server, const QList<int>& numbers) {
    server.on("/chat/completions", [numbers](const RecordedRequest& request) {
        return numbers.contains(numberOf(request)) ? anAnswer : CannedResponse{200, {}, {}, true};
    });
}

ServiceError::Kind failureOf(QCoro::Task<ChatResult>&& request) {
    try {
        (void)TestSupport::await(std::move(request), 20s);
    } catch (const ServiceError& error) {
        return error.kind();
    }
    qFatal("the request succeeded");
}

// Requests made as the application makes them, each through a service of its
// own, numbered in the order they are made.
struct Senders {
    std::vector<std::unique_ptr<ChatService>> services;
    std::vector<QCoro::Task<ChatResult>> requests;

    void send(Configuration c) {
        c.token = numbered(int(services.size()));
        services.push_back(std::make_unique<ChatService>(std::move(c)));
        requests.push_back(services.back()->chats(query()));
    }

    // Ends what is still under way by the end of its service: it fails as cancelled.
    void cancelTheRest() {
        for (std::size_t i = 0; i < services.size(); ++i) {
            const bool underWay = !requests[i].isReady();
            services[i].reset();
            if (underWay)
                QCOMPARE(failureOf(std::move(requests[i])), ServiceError::Kind::cancelled);
        }
    }
};

// Lets the event loop run for longer than `time`.
void runFor(std::chrono::milliseconds time) {
    QTimer elapsed;
    elapsed.setSingleShot(true);
    QSignalSpy spy(&elapsed, &QTimer::timeout);
    elapsed.start(time);
    QVERIFY(spy.wait(int((time + 20s).count())));
}

} // namespace

class ChatServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Defaults::removeAll(); }

    void sendsExactlyTheRequestAndReadsTheChoices() {
        LoopbackServer server;
        server.on("/v1/chat/completions", [](const RecordedRequest&) {
            return CannedResponse{200, answer("assistant", "{\"actions\": []}")};
        });
        ChatService service(configuration(withPath(server.url(), "/v1")));

        const ChatResult result = TestSupport::await(service.chats(query()));

        QCOMPARE(result.choices.size(), 1);
        QCOMPARE(result.choices[0].message.role, Role::assistant);
        QCOMPARE(result.choices[0].message.content, std::optional<QString>("{\"actions\": []}"));
        QCOMPARE(result.choices[0].finishReason, std::optional<QString>("stop"));

        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QStringLiteral("/v1/chat/completions"));
        QCOMPARE(request.headers.value("authorization"), "Bearer " + token.toUtf8());
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        const QJsonObject expected{
            {"model", "gpt-4o-mini"},
            {"messages", QJsonArray{QJsonObject{{"role", "system"}, {"content", "Be brief."}},
                                    QJsonObject{{"role", "user"}, {"content", "Hi"}},
                                    QJsonObject{{"role", "user"}, {"content", "Still there?"}}}},
            {"response_format", QJsonObject{{"type", "json_object"}}}};
        QCOMPARE(QJsonDocument::fromJson(request.body).object(), expected);
    }

    void baseURLComesFromTheSetting() {
        QCOMPARE(Configuration().baseURL, QUrl("https://api.openai.com/v1"));
        Defaults::set(baseURLKey(), QUrl("http://127.0.0.1:9/custom/"));
        QCOMPARE(Configuration().baseURL, QUrl("http://127.0.0.1:9/custom/"));
        QCOMPARE(Configuration().timeout, std::chrono::milliseconds(60s));

        // Only an empty setting means the default; what does not parse stays unparsed.
        const Defaults::Key<QString> text(baseURLKey().name(), QString(), baseURLKey().domain());
        Defaults::set(text, QString());
        QCOMPARE(Configuration().baseURL, QUrl("https://api.openai.com/v1"));
        Defaults::set(text, QStringLiteral("http://my llm.local:8080/v1"));
        QVERIFY(!Configuration().baseURL.isValid());
    }

    void answersThatAreNotChatResults_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ServiceError::Kind>("kind");
        QTest::addColumn<QString>("description");

        QTest::newRow("401")
            << 401
            << QByteArray(
                   R"({"error": {"message": "Incorrect API key provided: sk-test-0123456789abcdef."}})")
            << ServiceError::Kind::httpStatus
            << R"(httpStatus(401, "Incorrect API key provided: <redacted>."))";
        QTest::newRow("500 without a body")
            << 500 << QByteArray() << ServiceError::Kind::httpStatus << "httpStatus(500)";
        QTest::newRow("invalid JSON")
            << 200 << QByteArray("{\"choices\": [") << ServiceError::Kind::invalidResponse << "";
        QTest::newRow("no choices") << 200 << QByteArray("{\"id\": \"x\"}")
                                    << ServiceError::Kind::invalidResponse
                                    << R"(invalidResponse("no "choices" list"))";
        QTest::newRow("a list") << 200 << QByteArray("[]") << ServiceError::Kind::invalidResponse
                                << R"(invalidResponse("not a JSON object"))";
        QTest::newRow("unknown role") << 200 << answer("robot", "x") << ServiceError::Kind::invalidResponse
                                      << R"(invalidResponse("choice 0 has no known role"))";
        QTest::newRow("content of another type")
            << 200 << answer("assistant", 42) << ServiceError::Kind::invalidResponse
            << R"(invalidResponse(""content" is not a text"))";
        QTest::newRow("not UTF-8") << 200 << QByteArray("{\"choices\": [], \"id\": \"\xff\xfe\"}")
                                   << ServiceError::Kind::invalidResponse << "";
        QTest::newRow("deeply nested")
            << 200 << QByteArray(200000, '[') << ServiceError::Kind::invalidResponse << "";
    }
    void answersThatAreNotChatResults() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(ServiceError::Kind, kind);
        QFETCH(QString, description);
        LoopbackServer server;
        server.on("/chat/completions", [&](const RecordedRequest&) { return CannedResponse{status, body}; });
        ChatService service(configuration(server.url()));
        try {
            (void)TestSupport::await(service.chats(query()));
            QFAIL("the call succeeded");
        } catch (const ServiceError& error) {
            QCOMPARE(error.kind(), kind);
            if (!description.isEmpty())
                QCOMPARE(error.description(), description);
            QVERIFY(!error.description().contains(token));
        }
    }

    void choicesWithoutContentAreKept() {
        const QByteArray body = R"({"choices": [
            {"index": 0, "message": {"role": "user", "content": "echo"}},
            {"index": 1, "message": {"role": "assistant", "content": null}},
            {"index": 2, "message": {"role": "assistant"}}]})";
        LoopbackServer server;
        server.on("/chat/completions", [&](const RecordedRequest&) { return CannedResponse{200, body}; });
        ChatService service(configuration(server.url()));
        const ChatResult result = TestSupport::await(service.chats(query()));
        QCOMPARE(result.choices.size(), 3);
        QCOMPARE(result.choices[0].message, ChatMessage::user("echo"));
        QCOMPARE(result.choices[1].message, (ChatMessage{Role::assistant, std::nullopt}));
        QCOMPARE(result.choices[2].message, (ChatMessage{Role::assistant, std::nullopt}));
    }

    void transportFailures_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<ServiceError::Kind>("kind");
        QTest::newRow("closed without an answer") << QByteArray() << ServiceError::Kind::connectionFailed;
        QTest::newRow("truncated answer")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                          "Content-Length: 500\r\n\r\n{\"choices\": [")
            << ServiceError::Kind::connectionFailed;
        QTest::newRow("not HTTP") << QByteArray("hello\r\n\r\n") << ServiceError::Kind::connectionFailed;
    }
    void transportFailures() {
        QFETCH(QByteArray, raw);
        QFETCH(ServiceError::Kind, kind);
        RawLoopbackServer server(raw);
        ChatService service(configuration(server.url()));
        try {
            (void)TestSupport::await(service.chats(query()));
            QFAIL("the call succeeded");
        } catch (const ServiceError& error) {
            QCOMPARE(error.kind(), kind);
        }
        QVERIFY(server.connectionCount() >= 1);
    }

    // A redirect would carry the bearer token to wherever it points: it is an
    // error status, and nothing reaches the other host.
    void aRedirectIsNotFollowed_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("307") << 307;
        QTest::newRow("308") << 308;
    }
    void aRedirectIsNotFollowed() {
        QFETCH(int, status);
        LoopbackServer elsewhere;
        elsewhere.on("/chat/completions", [](const RecordedRequest&) { return anAnswer; });
        RawLoopbackServer redirecting(redirectTo(withPath(elsewhere.url(), "/chat/completions"), status));
        ChatService service(configuration(redirecting.url()));
        try {
            (void)TestSupport::await(service.chats(query()));
            QFAIL("the call succeeded");
        } catch (const ServiceError& error) {
            QCOMPARE(error.description(), QStringLiteral("httpStatus(%1)").arg(status));
        }
        QCOMPARE(redirecting.connectionCount(), 1);
        QVERIFY(elsewhere.requests().isEmpty());
    }

    void refusedConnection() {
        ChatService service(configuration(refusingURL()));
        try {
            (void)TestSupport::await(service.chats(query()));
            QFAIL("the call succeeded");
        } catch (const ServiceError& error) {
            QCOMPARE(error.kind(), ServiceError::Kind::connectionFailed);
            QVERIFY(error.description().contains("refused"));
        }
    }

    void silentServiceTimesOut() {
        LoopbackServer server;
        server.on("/chat/completions", [](const RecordedRequest&) {
            return CannedResponse{200, {}, {}, true};
        });
        ChatService service(configuration(server.url(), 150ms));
        try {
            (void)TestSupport::await(service.chats(query()), 20s);
            QFAIL("the call succeeded");
        } catch (const ServiceError& error) {
            QCOMPARE(error.kind(), ServiceError::Kind::timedOut);
            QCOMPARE(error.description(), QStringLiteral("timedOut"));
        }
    }

    void destroyingTheServiceEndsItsRequests() {
        StreamingLoopbackServer trickle({1 << 20, 1, 20ms});
        auto service = std::make_unique<ChatService>(configuration(trickle.url()));
        QCoro::Task<ChatResult> request = service->chats(query());
        QTRY_COMPARE_WITH_TIMEOUT(trickle.connectionCount(), 1, 20000);
        service.reset();
        try {
            (void)TestSupport::await(std::move(request), 20s);
            QFAIL("the call succeeded");
        } catch (const ServiceError& error) {
            QCOMPARE(error.kind(), ServiceError::Kind::cancelled);
            QCOMPARE(error.description(), QStringLiteral("cancelled"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(trickle.openConnections(), 0, 20000);
    }

    // An answer may be as large as the limit, and not a byte larger.
    void theAnswerMayBeAsLargeAsTheLimit_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("read");
        // More than one read of the reply's buffer; blanks after the JSON pad it.
        constexpr qsizetype limit = 100 * 1024;
        const QByteArray small = answer("assistant", "{\"actions\": []}");
        QTest::newRow("the limit") << small + QByteArray(limit - small.size(), ' ') << true;
        QTest::newRow("a byte more") << small + QByteArray(limit + 1 - small.size(), ' ') << false;
        QTest::newRow("far larger") << answer("assistant", QString(300000, QLatin1Char('x'))) << false;
    }
    void theAnswerMayBeAsLargeAsTheLimit() {
        QFETCH(QByteArray, body);
        QFETCH(bool, read);
        LoopbackServer server;
        server.on("/chat/completions", [&](const RecordedRequest&) { return CannedResponse{200, body}; });
        Configuration c = configuration(server.url());
        c.maxResponseBytes = 100 * 1024;
        ChatService service(c);
        try {
            const ChatResult result = TestSupport::await(service.chats(query()));
            QVERIFY2(read, "an answer beyond the limit was read");
            QCOMPARE(result.choices.size(), 1);
        } catch (const ServiceError& error) {
            QVERIFY2(!read, qPrintable(error.description()));
            QCOMPARE(error.kind(), ServiceError::Kind::invalidResponse);
            QCOMPARE(error.description(),
                     QStringLiteral(R"(invalidResponse("the answer is larger than 102400 bytes"))"));
        }
    }

    // However many services a thread makes, their requests share one network
    // manager and so one network thread; ending a service ends its own requests only.
    void requestsShareOneNetworkThread() {
        LoopbackServer server;
        server.on("/chat/completions", [](const RecordedRequest&) {
            return CannedResponse{200, {}, {}, true};
        });
        std::vector<std::unique_ptr<ChatService>> services;
        std::vector<QCoro::Task<ChatResult>> requests;
        for (int i = 0; i < 20; ++i) {
            Configuration c = configuration(server.url());
            c.token = QStringLiteral("sk-%1").arg(i);
            services.push_back(std::make_unique<ChatService>(c));
            requests.push_back(services.back()->chats(query()));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!server.requests().isEmpty(), 20000);
        QCOMPARE(networkThreads(), 1);
        // Each request still goes out with its own service's token.
        for (const RecordedRequest& sent : server.requests())
            QVERIFY(sent.headers.value("authorization").startsWith("Bearer sk-"));

        for (qsizetype i = 0; i < 20; ++i) {
            services[i].reset();
            try {
                (void)TestSupport::await(std::move(requests[i]), 20s);
                QFAIL("the call succeeded");
            } catch (const ServiceError& error) {
                QCOMPARE(error.kind(), ServiceError::Kind::cancelled);
            }
            // The others are still under way.
            for (qsizetype later = i + 1; later < 20; ++later)
                QVERIFY(!requests[later].isReady());
        }
    }

    // Six requests to one service go out at once and hold its connections; the
    // others wait for their turn without their clock running and go out in the
    // order they were made as the running ones end.
    void requestsBeyondSixWaitTheirTurnWithoutAClock() {
        LoopbackServer server;
        answerAtOnce(server, {6});
        Senders senders;
        // The first to wait would time out long before a held one ends.
        for (int i = 0; i < 8; ++i)
            senders.send(configuration(server.url(), i == 6 ? 1s : 60s));
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 6, 20000);
        QList<int> first = numbersReceived(server);
        std::sort(first.begin(), first.end());
        QCOMPARE(first, (QList<int>{0, 1, 2, 3, 4, 5}));

        runFor(2s);
        QCOMPARE(server.requests().size(), 6);
        QVERIFY(!senders.requests[6].isReady());
        QVERIFY(!senders.requests[7].isReady());

        // One turn comes free: the first in line goes out, and its answer lets the next one out.
        QVERIFY(server.answerHeld(anAnswer));
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 8, 20000);
        QCOMPARE(numbersReceived(server).mid(6), (QList<int>{6, 7}));

        while (server.answerHeld(anAnswer)) {
        }
        for (QCoro::Task<ChatResult>& request : senders.requests)
            QCOMPARE(TestSupport::await(std::move(request), 20s).choices.size(), 1);
    }

    // A request waiting for its turn leaves the queue at once when its service
    // goes, and is never sent; the ones behind it move up. So does one whose
    // service goes right after its turn came, before it could use it.
    void aWaitingRequestWhoseServiceGoesIsNeverSent() {
        LoopbackServer server;
        answerAtOnce(server, {8});
        Senders senders;
        for (int i = 0; i < 10; ++i)
            senders.send(configuration(server.url(), i == 6 || i == 8 ? 1s : 60s));
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 6, 20000);

        senders.services[7].reset();
        // It ends from the event loop, as every request does, not inside the destructor.
        QVERIFY(!senders.requests[7].isReady());
        QCOMPARE(failureOf(std::move(senders.requests[7])), ServiceError::Kind::cancelled);

        runFor(2s);
        QCOMPARE(server.requests().size(), 6);
        for (const int waiting : {6, 8, 9})
            QVERIFY(!senders.requests[waiting].isReady());

        // A running request ends with its service and hands its turn to the first in
        // line, whose service ends in the same breath.
        const int running = numberOf(server.requests().first());
        senders.services[running].reset();
        senders.services[6].reset();
        QCOMPARE(failureOf(std::move(senders.requests[running])), ServiceError::Kind::cancelled);
        QCOMPARE(failureOf(std::move(senders.requests[6])), ServiceError::Kind::cancelled);
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 8, 20000);
        QCOMPARE(numbersReceived(server).mid(6), (QList<int>{8, 9}));
        QCOMPARE(TestSupport::await(std::move(senders.requests[8]), 20s).choices.size(), 1);
        senders.cancelTheRest();
    }

    // However a running request ends, the one waiting for its turn goes out.
    void everyEndLetsTheNextOneOut_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("timeoutMilliseconds");
        QTest::addColumn<ServiceError::Kind>("kind");
        QTest::newRow("error status") << 500 << QByteArray() << 60000 << ServiceError::Kind::httpStatus;
        QTest::newRow("too large") << 200 << QByteArray(128 * 1024, ' ') << 60000
                                   << ServiceError::Kind::invalidResponse;
        QTest::newRow("timed out") << 0 << QByteArray() << 300 << ServiceError::Kind::timedOut;
        QTest::newRow("cancelled") << 0 << QByteArray() << 60000 << ServiceError::Kind::cancelled;
    }
    void everyEndLetsTheNextOneOut() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, timeoutMilliseconds);
        QFETCH(ServiceError::Kind, kind);
        LoopbackServer server;
        answerAtOnce(server, {6});
        Senders senders;
        for (int i = 0; i < 6; ++i) {
            Configuration c = configuration(server.url(), std::chrono::milliseconds(timeoutMilliseconds));
            c.maxResponseBytes = 64 * 1024;
            senders.send(c);
        }
        senders.send(configuration(server.url()));

        if (kind != ServiceError::Kind::timedOut)
            QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 6, 20000);
        int ended = -1;
        if (status != 0) {
            ended = numberOf(server.requests().first());
            QVERIFY(server.answerHeld(CannedResponse{status, body}));
        } else if (kind == ServiceError::Kind::cancelled) {
            ended = 3;
            senders.services[ended].reset();
        }
        QTRY_VERIFY_WITH_TIMEOUT(numbersReceived(server).contains(6), 20000);
        QCOMPARE(TestSupport::await(std::move(senders.requests[6]), 20s).choices.size(), 1);
        for (int i = 0; i < 6; ++i) {
            if (i == ended || kind == ServiceError::Kind::timedOut)
                QCOMPARE(failureOf(std::move(senders.requests[i])), kind);
        }
        senders.cancelTheRest();
    }

    // Each origin of a service (scheme, host and port) has connections of its own:
    // a request to one does not wait behind the requests to another.
    void originsDoNotWaitForEachOther() {
        LoopbackServer busy;
        answerAtOnce(busy, {});
        Senders senders;
        for (int i = 0; i < 7; ++i)
            senders.send(configuration(busy.url()));
        QTRY_COMPARE_WITH_TIMEOUT(busy.requests().size(), 6, 20000);

        LoopbackServer other;
        answerAtOnce(other, {7});
        senders.send(configuration(other.url()));
        QCOMPARE(TestSupport::await(std::move(senders.requests[7]), 20s).choices.size(), 1);
        QVERIFY(!numbersReceived(busy).contains(6));
        QVERIFY(!senders.requests[6].isReady());
        senders.cancelTheRest();
    }

    // An answer that never ends, sent as fast as the connection carries it while
    // the main thread is busy: the client stops taking it in until the thread reads
    // again, then ends the request at the size limit and closes the connection.
    void anEndlessAnswerEndsAtTheLimit() {
        EndlessLoopbackServer endless;
        Configuration c = configuration(endless.url());
        c.maxResponseBytes = 1024 * 1024;
        ChatService service(c);
        QCoro::Task<ChatResult> request = service.chats(query());
        // Once the service has the request, the answer is the network thread's to take in.
        QTRY_COMPARE_WITH_TIMEOUT(endless.requestsRead(), 1, 20000);
        QVERIFY(endless.answerWhileBlocked());
        try {
            (void)TestSupport::await(std::move(request), 20s);
            QFAIL("the call succeeded");
        } catch (const ServiceError& error) {
            QCOMPARE(error.description(),
                     QStringLiteral(R"(invalidResponse("the answer is larger than 1048576 bytes"))"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(endless.openConnections(), 0, 20000);
    }
};

VELK_TEST_MAIN(ChatServiceTest)
#include "tst_chatservice.moc"
