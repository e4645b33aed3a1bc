/*
 * Tests MixpanelInstance against HTTP servers on the loopback interface. Covers how tracked events
 * are queued, batched, posted to /track, kept after failures and dropped after refusals. Also
 * covers how the queue is saved to and restored from a file between launches. init() clears stored
 * Defaults and starts a fresh LoopbackServer for each test. That server answers /track with the
 * statuses queued in m_statuses, one per request, and then with 200. Each test function gets its
 * own queue file from queueFile(), and finish() is the call that sends or saves whatever is left.
 */
#include "fiforescue.h"
#include "logger.h"
#include "loopbackserver.h"
#include "mixpanel.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

using namespace Analytics;
using namespace std::chrono_literals;

namespace {

// Every instance built with a token gets this one. Sent events are checked against it in their
// token property.
const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");

// Parses a request body as a JSON array of events. A body that is not an array yields an empty
// list, and non-object entries become empty objects.
QList<QJsonObject> events(const RecordedRequest& request) {
    QList<QJsonObject> result;
    for (const QJsonValue& value : QJsonDocument::fromJson(request.body).array())
        result.append(value.toObject());
    return result;
}

// A missing or non-object "properties" value yields an empty object, so the contains() checks
// below simply come out false.
QJsonObject properties(const QJsonObject& event) {
    return event.value("properties").toObject();
}

// The queue file of a test, fresh for each test function.
QString queueFile() {
    // A static folder lasts for the whole process and is removed at exit. Naming the file after
    // the current test function separates test functions, but all rows of one data-driven function
    // share a name.
    static QTemporaryDir folder;
    return folder.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QStringLiteral(".json"));
}

// Options keep their defaults apart from the host and this test's queue file. Tests then change
// single fields, such as batchSize or timeouts.
Options optionsFor(const QUrl& host) {
    Options options;
    options.apiHost = host;
    options.queueFile = queueFile();
    return options;
}

QStringList names(const QList<QJsonObject>& events) {
    QStringList result;
    for (const QJsonObject& event : events)
        result.append(event.value("event").toString());
    return result;
}

// All events from all recorded requests, in the order they arrived. Tests compare these across
// batches without caring how they were split.
QList<QJsonObject> sentEvents(const LoopbackServer& server) {
    QList<QJsonObject> result;
    for (const RecordedRequest& request : server.requests())
        result.append(events(request));
    return result;
}

} // namespace

class MixpanelInstanceTest : public QObject {
    Q_OBJECT
    std::unique_ptr<LoopbackServer> m_server;
    QList<int> m_statuses; // answered in turn; 200 once they run out

private Q_SLOTS:
    // Clearing Defaults drops a stored distinct id or host setting from earlier tests. A new
    // server starts with no recorded requests.
    void init() {
        Defaults::removeAll();
        m_statuses.clear();
        m_server = std::make_unique<LoopbackServer>();
        m_server->on("/track", [this](const RecordedRequest&) {
            // Statuses are consumed one per request. With m_statuses = {503}, the first request
            // gets 503 "error" and every later one gets 200 "1".
            const int status = m_statuses.isEmpty() ? 200 : m_statuses.takeFirst();
            return CannedResponse{status, status == 200 ? QByteArray("1") : QByteArray("error"),
                                  "text/plain"};
        });
    }
    // Stops the server before the next init() starts another one.
    void cleanup() { m_server.reset(); }

    void flushSendsOneBatchWithTheEventFields() {
        MixpanelInstance mixpanel(token, 0, optionsFor(m_server->url()));
        QSignalSpy finished(&mixpanel, &MixpanelInstance::flushFinished);
        {
            // Both events are tracked under the fixed clock. The scope ends it before flush(), so
            // only tracking time is stamped. The time property is in milliseconds: 1700000000.25 s
            // becomes 1700000000250.
            ScopedClock clock(Date::fromTimeIntervalSince1970(1700000000.25));
            mixpanel.track("App Launched", Properties{{"source", "AppDelegate"}});
            mixpanel.track("Window Focused");
        }
        mixpanel.flush();
        QVERIFY(finished.wait(10000));
        // The signal's first argument is true when the batch was accepted.
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(mixpanel.queuedEvents().isEmpty());

        QCOMPARE(m_server->requests().size(), 1);
        const RecordedRequest request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QStringLiteral("/track"));
        // Every send asks for ip=1 in its query and carries a JSON body.
        QCOMPARE(request.query.queryItemValue("ip"), QStringLiteral("1"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));

        const QList<QJsonObject> sent = events(request);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].value("event").toString(), QStringLiteral("App Launched"));
        const QJsonObject first = properties(sent[0]);
        QCOMPARE(first.value("source").toString(), QStringLiteral("AppDelegate"));
        QCOMPARE(first.value("token").toString(), token);
        QCOMPARE(first.value("time").toInteger(), 1700000000250);
        QCOMPARE(first.value("distinct_id").toString(), mixpanel.distinctId());
        QVERIFY(!first.value("$insert_id").toString().isEmpty());
        QVERIFY(!first.contains("$duration"));
        const QJsonObject second = properties(sent[1]);
        // An event tracked without properties carries only the four added automatically.
        // QJsonObject keys come sorted, which fixes this order.
        QCOMPARE(second.keys(), (QStringList{"$insert_id", "distinct_id", "time", "token"}));
        // Each event gets its own insert id.
        QVERIFY(second.value("$insert_id") != first.value("$insert_id"));
    }

    void distinctIdIsKeptAcrossLaunches() {
        MixpanelInstance first(token, 0, optionsFor(m_server->url()));
        QVERIFY(!first.distinctId().isEmpty());
        // The distinct id is stored in Defaults as soon as the first instance exists, and the
        // second instance reads it back instead of making a new one.
        QCOMPARE(Defaults::get(distinctIdKey()), first.distinctId());
        MixpanelInstance second(token, 0, optionsFor(m_server->url()));
        QCOMPARE(second.distinctId(), first.distinctId());
    }

    void timeAddsTheDurationToTheNextEventOfThatName() {
        MixpanelInstance mixpanel(token, 0, optionsFor(m_server->url()));
        Date now(1000.0);
        // The clock calls this lambda, which reads now by reference, so assigning now moves the
        // time that the instance sees.
        ScopedClock clock([&now] { return now; });
        mixpanel.time("Window Focused");
        now = Date(1012.5);
        mixpanel.track("Window Unfocused");
        mixpanel.track("Window Focused");
        mixpanel.track("Window Focused");
        const QList<QJsonObject> queued = mixpanel.queuedEvents();
        QVERIFY(!properties(queued[0]).contains("$duration"));
        // time() at 1000.0 and the next "Window Focused" at 1012.5 give $duration 12.5. The
        // "Window Unfocused" in between does not take the timing.
        QCOMPARE(properties(queued[1]).value("$duration").toDouble(), 12.5);
        // The timing is used up by the first matching event, so a repeat carries no duration.
        QVERIFY(!properties(queued[2]).contains("$duration"));
    }

    void failedSendsStayQueuedAndAreRetried() {
        m_statuses = {503};
        MixpanelInstance mixpanel(token, 0, optionsFor(m_server->url()));
        QSignalSpy finished(&mixpanel, &MixpanelInstance::flushFinished);
        mixpanel.track("Send Message", Properties{{"sender", "AI"}, {"type", "deeplink"}});
        mixpanel.flush();
        QVERIFY(finished.wait(10000));
        // The 503 makes the flush report failure while the event stays queued.
        QCOMPARE(finished.takeFirst().first().toBool(), false);
        QCOMPARE(mixpanel.queuedEvents().size(), 1);

        mixpanel.track("App Exited");
        mixpanel.flush();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.takeFirst().first().toBool(), true);
        QVERIFY(mixpanel.queuedEvents().isEmpty());

        QCOMPARE(m_server->requests().size(), 2);
        const QList<QJsonObject> failed = events(m_server->requests()[0]);
        const QList<QJsonObject> retried = events(m_server->requests()[1]);
        QCOMPARE(retried.size(), 2);
        // The retried event is identical to the failed one, insert id and time included, and it is
        // sent before the newer event in the same request.
        QCOMPARE(retried[0], failed[0]);
        QCOMPARE(retried[1].value("event").toString(), QStringLiteral("App Exited"));
    }

    void refusedEventsAreDropped() {
        m_statuses = {400};
        MixpanelInstance mixpanel(token, 0, optionsFor(m_server->url()));
        QSignalSpy finished(&mixpanel, &MixpanelInstance::flushFinished);
        mixpanel.track("Bad");
        mixpanel.flush();
        QVERIFY(finished.wait(10000));
        // A 400 reports failure like a 503 does, but the batch is removed instead of kept for a
        // retry.
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(mixpanel.queuedEvents().isEmpty());
    }

    void largeQueuesGoOutInBatches() {
        Options options = optionsFor(m_server->url());
        options.batchSize = 2;
        MixpanelInstance mixpanel(token, 0, options);
        QSignalSpy finished(&mixpanel, &MixpanelInstance::flushFinished);
        for (int i = 0; i < 5; ++i)
            mixpanel.track(QString::number(i));
        mixpanel.flush();
        // Five events at batchSize 2 go out as 2 + 2 + 1 events, one request and one flushFinished
        // for each batch, so 3 signals are expected.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, 10000);
        QVERIFY(mixpanel.queuedEvents().isEmpty());
        // The last batch carries the single leftover event, "4".
        QCOMPARE(events(m_server->requests()[2]).first().value("event").toString(), QStringLiteral("4"));
    }

    void aDeadHostCostsABoundedQueue_data() {
        QTest::addColumn<bool>("silent");
        QTest::newRow("refusing") << false;
        QTest::newRow("silent") << true;
    }
    void aDeadHostCostsABoundedQueue() {
        QFETCH(bool, silent);
        LoopbackServer holding;
        holding.on("/track", [](const RecordedRequest&) { return CannedResponse{200, {}, {}, true}; });
        // Either the holding server or refusingURL() leaves the in-flight request without a 200.
        // requestTimeout of 150 ms bounds the wait in the silent case.
        Options options = optionsFor(silent ? holding.url() : refusingURL());
        options.requestTimeout = 150ms;
        options.maxQueueSize = 3;
        MixpanelInstance mixpanel(token, 0, options);
        QSignalSpy finished(&mixpanel, &MixpanelInstance::flushFinished);

        mixpanel.track("0");
        mixpanel.flush();
        // The request runs in the background: flush() has already returned.
        QCOMPARE(finished.size(), 0);
        // Events 1 to 5 are tracked while event 0 is in flight, so the queue passes maxQueueSize
        // during the send.
        for (int i = 1; i < 6; ++i)
            mixpanel.track(QString::number(i));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), false);

        QStringList names;
        for (const QJsonObject& event : mixpanel.queuedEvents())
            names.append(event.value("event").toString());
        // Six events against a bound of 3: after the failed send, only the newest three remain and
        // the oldest, 0 to 2, are gone.
        QCOMPARE(names, (QStringList{"3", "4", "5"}));
    }

    void withoutATokenNothingIsSent() {
        // Without a token, neither a timed flush (the second argument is nonzero, as in
        // theTimerFlushes) nor an explicit one sends anything. The event stays queued and no
        // flushFinished is emitted.
        MixpanelInstance mixpanel(QString(), 0.01, optionsFor(m_server->url()));
        QSignalSpy finished(&mixpanel, &MixpanelInstance::flushFinished);
        mixpanel.track("App Launched");
        mixpanel.flush();
        QCOMPARE(mixpanel.queuedEvents().size(), 1);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(m_server->requests().size(), 0);
    }

    void theTimerFlushes() {
        MixpanelInstance mixpanel(token, 0.05, optionsFor(m_server->url()));
        // No flush() is called, so a request arriving at all shows that the timer flushed.
        QSignalSpy received(m_server.get(), &LoopbackServer::requestReceived);
        mixpanel.track("App Launched");
        QVERIFY(received.wait(10000));
        QCOMPARE(events(m_server->requests().first()).size(), 1);
    }

    // At the end of the process nothing is left for a timer or a later flush.
    void finishWaitsUntilTheQueueIsSent() {
        // At batchSize 2 the four events need two requests. flush() only starts the first, and
        // finish() must bring in both before returning true.
        Options options = optionsFor(m_server->url());
        options.batchSize = 2;
        MixpanelInstance mixpanel(token, 0, options);
        for (const char* name : {"App Launched", "Window Focused", "Window Unfocused", "App Exited"})
            mixpanel.track(name);
        mixpanel.flush();

        QVERIFY(mixpanel.finish());
        // Nothing more runs the event loop: what arrived, arrived during finish().
        QCOMPARE(names(sentEvents(*m_server)),
                 (QStringList{"App Launched", "Window Focused", "Window Unfocused", "App Exited"}));
        QVERIFY(mixpanel.queuedEvents().isEmpty());
        // Once the queue is empty, its file is removed rather than left holding an empty list.
        QVERIFY(!QFile::exists(options.queueFile));
    }

    void whatIsNotSentIsKeptForTheNextLaunch_data() {
        QTest::addColumn<int>("host");
        QTest::newRow("refusing connections") << 0;
        QTest::newRow("never answering") << 1;
        QTest::newRow("failing") << 2;
    }
    void whatIsNotSentIsKeptForTheNextLaunch() {
        QFETCH(int, host);
        LoopbackServer holding;
        holding.on("/track", [](const RecordedRequest&) { return CannedResponse{200, {}, {}, true}; });
        m_statuses = {503};
        // The row index picks the host: 0 refuses connections, 1 is the holding server, and 2
        // answers the first request with the queued 503.
        const QUrl hosts[] = {refusingURL(), holding.url(), m_server->url()};
        Options options = optionsFor(hosts[host]);
        // finishTimeout bounds finish(), so each failing host makes it return false within about
        // 100 ms instead of hanging the test.
        options.finishTimeout = 100ms;
        QList<QJsonObject> left;
        {
            MixpanelInstance mixpanel(token, 0, options);
            mixpanel.track("Send Message", Properties{{"sender", "AI"}, {"type", "deeplink"}});
            mixpanel.track("App Exited", Properties{{"source", "AppDelegate"}});
            QVERIFY(!mixpanel.finish());
            // Read before the instance is destroyed, as the expected content of the saved file.
            left = mixpanel.queuedEvents();
        }
        QCOMPARE(names(left), (QStringList{"Send Message", "App Exited"}));
        QVERIFY(QFile::exists(options.queueFile));

        // The next launch sends them with its own first events, unchanged.
        m_statuses.clear();
        // The next launch is pointed at the working server, whose statuses are cleared, so
        // everything is answered with 200.
        options.apiHost = m_server->url();
        // In the "failing" row, the 503 request is already recorded. Counting requests first picks
        // out the next launch's own request.
        const qsizetype before = m_server->requests().size();
        MixpanelInstance next(token, 0, options);
        // The restored events are equal to the saved ones, insert ids and times included.
        QCOMPARE(next.queuedEvents(), left);
        next.track("App Launched");
        QVERIFY(next.finish());
        const QList<QJsonObject> sent = events(m_server->requests().at(before));
        // Old events come first and unchanged, followed by the new launch's event, all in one
        // request.
        QCOMPARE(sent.mid(0, 2), left);
        QCOMPARE(names(sent), (QStringList{"Send Message", "App Exited", "App Launched"}));
        QVERIFY(!QFile::exists(options.queueFile));
    }

    // An event recorded without a token names no project, so no later run could
    // send it: it is not kept, and a queue an earlier run left is not touched.
    void withoutATokenNothingIsKept() {
        // The same queue file path is used by both tokenless instances, so the second check sees
        // what the earlier run left there.
        Options options = optionsFor(m_server->url());
        {
            MixpanelInstance mixpanel(QString(), 0, options);
            mixpanel.track("App Exited");
            QVERIFY(!mixpanel.finish());
        }
        // A tokenless finish() fails and writes no file.
        QVERIFY(!QFile::exists(options.queueFile));

        {
            // A run with a token against a refusing host leaves a queue file, which the next
            // tokenless instance must leave alone.
            MixpanelInstance earlier(token, 0, optionsFor(refusingURL()));
            earlier.track("Send Message");
            QVERIFY(!earlier.finish());
        }
        // The file's bytes, or empty when it cannot be opened. The check below rejects the empty
        // case.
        const QByteArray left = [&] {
            QFile file(options.queueFile);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVERIFY(!left.isEmpty());
        {
            MixpanelInstance mixpanel(QString(), 0, options);
            mixpanel.track("App Exited");
            QVERIFY(!mixpanel.finish());
        }
        QFile file(options.queueFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Byte-for-byte equal: a tokenless instance neither rewrites nor removes the queue it
        // found.
        QCOMPARE(file.readAll(), left);
        QCOMPARE(m_server->requests().size(), 0);
    }

    void aDamagedQueueFileIsSurvived_data() {
        // One well-formed event, used as the readable entry in several rows.
        const QByteArray event = "{\"event\":\"Kept\",\"properties\":{\"token\":\"t\",\"$insert_id\":\"a\"}}";
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QStringList>("restored");
        QByteArray junk;
        // A fixed, deterministic 4096-byte filler that this row expects to be rejected as JSON.
        for (int i = 0; i < 4096; ++i)
            junk.append(char((i * 7919 + 13) % 256));
        QTest::newRow("not JSON") << junk << QStringList();
        // An array cut off partway through: nothing is restored, not even the complete first
        // event.
        QTest::newRow("cut short") << QByteArray("[" + event + ",{\"event\":\"Cut") << QStringList();
        QTest::newRow("empty") << QByteArray() << QStringList();
        // A lone event that is not inside a list is rejected as a whole.
        QTest::newRow("an object, not a list") << event << QStringList();
        // Of these seven entries, only the one with both a string event and a properties object
        // comes back.
        QTest::newRow("unreadable entries among readable ones")
            << QByteArray("[1,\"x\",null,{\"event\":7,\"properties\":{}},{\"event\":\"No properties\"}," +
                          event + ",[]]")
            << QStringList{"Kept"};
        QByteArray many = "[";
        for (int i = 0; i < 6; ++i)
            many += (i ? "," : "") + QByteArray("{\"event\":\"") + QByteArray::number(i) +
                    "\",\"properties\":{}}";
        // Six readable events against maxQueueSize 3: only the newest three, 3 to 5, are restored.
        QTest::newRow("more than the queue holds: the newest")
            << QByteArray(many + "]") << QStringList{"3", "4", "5"};
        // Whatever it holds, a file larger than a full queue can be is not ours, and
        // is not read: blanks inside a list of one event make it as large as wanted.
        const auto padded = [&event](qsizetype size) {
            QByteArray contents = "[" + event;
            // The blanks fill the file out to exactly size bytes: "[" plus the event, then size
            // minus that length minus 1 blanks, then "]".
            contents += QByteArray(size - contents.size() - 1, ' ') + "]";
            return contents;
        };
        QTest::newRow("as large as a queue file may be") << padded(16 * 1024 * 1024) << QStringList{"Kept"};
        // 16 MiB (16777216 bytes) is still read; one byte more means the file is not read at all.
        QTest::newRow("larger than a queue file may be") << padded(16 * 1024 * 1024 + 1) << QStringList();
    }
    void aDamagedQueueFileIsSurvived() {
        QFETCH(QByteArray, contents);
        QFETCH(QStringList, restored);
        Options options = optionsFor(m_server->url());
        // The bound applies to restored events as well as to new ones.
        options.maxQueueSize = 3;
        QFile file(options.queueFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
        file.close();

        MixpanelInstance mixpanel(token, 0, options);
        QCOMPARE(names(mixpanel.queuedEvents()), restored);
        // Still a working client, whose next file is sound.
        mixpanel.track("App Exited");
        QVERIFY(mixpanel.finish());
        const QStringList all = restored + QStringList{"App Exited"};
        // Only the newest three are sent. For restored {3, 4, 5}, tracking "App Exited" drops "3",
        // leaving {4, 5, App Exited}. For {Kept}, both names are sent.
        QCOMPARE(names(sentEvents(*m_server)), all.mid(std::max<qsizetype>(0, all.size() - 3)));
        QVERIFY(!QFile::exists(options.queueFile));
    }

    // The queue is read before the window appears: a FIFO at its name would hold the
    // launch in open() for good. Nothing but a regular file is read, a link is not
    // followed, and the queue is kept by putting a new file in place of the name.
    void theQueueFileIsOnlyEverARegularFile_data() {
        QTest::addColumn<QString>("planted");
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
        QTest::newRow("a link to a FIFO") << QStringLiteral("link to fifo");
        QTest::newRow("a link to a queue elsewhere") << QStringLiteral("link to file");
        QTest::newRow("a folder") << QStringLiteral("folder");
    }
    void theQueueFileIsOnlyEverARegularFile() {
        QFETCH(QString, planted);
        // A separate folder keeps the planted objects away from the shared queue files.
        QTemporaryDir folder;
        Options options = optionsFor(refusingURL());
        options.queueFile = folder.filePath(QStringLiteral("analytics-queue.json"));
        options.finishTimeout = 100ms;
        const QString elsewhere = folder.filePath(QStringLiteral("elsewhere"));
        const QByteArray elsewhereContents = "[{\"event\":\"Not ours\",\"properties\":{}}]";
        // Present only in the FIFO rows. After the instance is gone, release() tells whether the
        // queue was opened from the FIFO, and a true result fails the test.
        std::optional<TestSupport::FifoRescue> rescue;
        if (planted == "fifo") {
            rescue.emplace(options.queueFile);
        } else if (planted == "link to fifo") {
            rescue.emplace(elsewhere);
            QVERIFY(QFile::link(elsewhere, options.queueFile));
        } else if (planted == "link to file") {
            QFile file(elsewhere);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(elsewhereContents) > 0);
            file.close();
            QVERIFY(QFile::link(elsewhere, options.queueFile));
        } else {
            // A directory planted at the queue file name.
            QVERIFY(QDir().mkpath(options.queueFile));
        }

        LogCapture log;
        {
            MixpanelInstance mixpanel(token, 0, options);
            QVERIFY(mixpanel.queuedEvents().isEmpty());
            mixpanel.track("App Exited");
            QVERIFY(!mixpanel.finish());
        }
        if (rescue)
            QVERIFY2(!rescue->release(), "the queue was read from a FIFO");
        // Each planted object must produce at least one Analytics log line.
        QVERIFY(!log.texts("Analytics").isEmpty());

        if (planted == "folder") {
            // Nothing can be renamed over a folder; it stays, and the events are lost.
            QVERIFY(QFileInfo(options.queueFile).isDir());
            return;
        }
        QFileInfo kept(options.queueFile);
        // Whatever was planted, except a folder, has been replaced by a plain regular file.
        QVERIFY(kept.isFile() && !kept.isSymLink());
        MixpanelInstance next(token, 0, options);
        // The event that finish() could not send was saved in that new file.
        QCOMPARE(names(next.queuedEvents()), QStringList{"App Exited"});
        if (planted == "link to file") {
            QFile file(elsewhere);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The link's target is unchanged, showing that the queue replaced the link rather than
            // writing through it.
            QCOMPARE(file.readAll(), elsewhereContents);
        }
    }

    // An answer that never ends, sent as fast as the connection carries it while
    // the thread is busy: the client stops taking it in, then ends the request at
    // its size limit and closes the connection; the batch stays queued.
    void anEndlessAnswerEndsAtTheLimit() {
        EndlessLoopbackServer endless;
        // The client's answer limit is whatever Options gives by default; no limit is set here.
        MixpanelInstance mixpanel(token, 0, optionsFor(endless.url()));
        QSignalSpy finished(&mixpanel, &MixpanelInstance::flushFinished);
        mixpanel.track("App Launched");
        mixpanel.flush();
        // Once the service has the request, the answer is the network thread's to take in.
        QTRY_COMPARE_WITH_TIMEOUT(endless.requestsRead(), 1, 20000);
        QVERIFY(endless.answerWhileBlocked());
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(names(mixpanel.queuedEvents()), QStringList{"App Launched"});
        // The client closes the connection as well as ending the request.
        QTRY_COMPARE_WITH_TIMEOUT(endless.openConnections(), 0, 20000);
    }

    // Events and the project token go only to the host the user configured: a
    // redirect, even one that would send the same POST again, is a failed send,
    // and the batch stays queued.
    void aRedirectIsAFailedSend_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("307") << 307;
        QTest::newRow("308") << 308;
    }
    void aRedirectIsAFailedSend() {
        QFETCH(int, status);
        // The redirect points at the working server's /track. A redirect that was followed would
        // therefore show up in m_server's requests.
        QUrl elsewhere = m_server->url();
        elsewhere.setPath("/track");
        RawLoopbackServer redirecting(redirectTo(elsewhere, status));
        LogCapture log;
        MixpanelInstance mixpanel(token, 0, optionsFor(redirecting.url()));
        QSignalSpy finished(&mixpanel, &MixpanelInstance::flushFinished);
        mixpanel.track("App Launched");
        mixpanel.flush();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), false);
        // One connection to the redirecting server: the client does not even retry the original
        // host.
        QCOMPARE(redirecting.connectionCount(), 1);
        QVERIFY(m_server->requests().isEmpty());
        QCOMPARE(names(mixpanel.queuedEvents()), QStringList{"App Launched"});
        // Exactly one log line, naming the redirect status.
        QCOMPARE(log.texts("Analytics"),
                 QStringList{QStringLiteral("Analytics events kept for the next flush: the host redirects "
                                            "(status %1), and events go to no other host")
                                 .arg(status)});
    }

    // The service's answer may be as large as the limit, not a byte larger: a larger
    // one is cut off, and the batch stays queued.
    void theAnswerMayBeAsLargeAsTheLimit_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sent");
        // More than one read of the reply's buffer.
        constexpr qint64 limit = 100 * 1024;
        QTest::newRow("the limit") << limit << true;
        QTest::newRow("a byte more") << limit + 1 << false;
    }
    void theAnswerMayBeAsLargeAsTheLimit() {
        QFETCH(qint64, size);
        QFETCH(bool, sent);
        LoopbackServer server;
        server.on("/track", [size](const RecordedRequest&) {
            // "1" plus size − 1 blanks gives a body of exactly size bytes.
            return CannedResponse{200, "1" + QByteArray(size - 1, ' '), "text/plain"};
        });
        Options options = optionsFor(server.url());
        // Matches the limit in the data rows, so one row sits exactly at the boundary and the
        // other one byte past it.
        options.maxResponseBytes = 100 * 1024;
        MixpanelInstance mixpanel(token, 0, options);
        QSignalSpy finished(&mixpanel, &MixpanelInstance::flushFinished);
        mixpanel.track("App Launched");
        mixpanel.flush();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), sent);
        QCOMPARE(names(mixpanel.queuedEvents()), sent ? QStringList() : QStringList{"App Launched"});
    }

    // Only an unset or empty setting means the built-in host. An address with a
    // typing error is not read as that default: it is an error, logged once, and
    // the events stay queued.
    void theHostSetting_data() {
        QTest::addColumn<QString>("setting"); // %1: the loopback server's port
        QTest::addColumn<QString>("host");    // what is read; empty: not an address
        QTest::newRow("unset") << QString() << "https://api.mixpanel.com";
        QTest::newRow("empty") << ""
                               << "https://api.mixpanel.com";
        QTest::newRow("http") << "http://127.0.0.1:%1/ana"
                              << "http://127.0.0.1:%1/ana";
        QTest::newRow("a blank in the path") << "http://127.0.0.1:%1/ana lytics"
                                             << "";
        QTest::newRow("a stray percent sign") << "http://127.0.0.1:%1/ana%lytics"
                                              << "";
        QTest::newRow("a blank in the host") << "http://127.0.0.1 :%1"
                                             << "";
        QTest::newRow("no scheme") << "127.0.0.1:%1"
                                   << "";
        QTest::newRow("another scheme") << "ftp://127.0.0.1:%1"
                                        << "";
        QTest::newRow("no host") << "http:///track"
                                 << "";
    }
    void theHostSetting() {
        QFETCH(QString, setting);
        QFETCH(QString, host);
        // The port changes with every run, so rows keep %1 and fill it in here.
        const QString port = QString::number(m_server->url().port());
        // The configured path /ana plus the client's /track gives this route.
        m_server->on("/ana/track", [](const RecordedRequest&) {
            return CannedResponse{200, "1", "text/plain"};
        });
        // A text key with apiHostKey()'s name and domain, so any text can be stored, including
        // text that is not an address.
        const Defaults::Key<QString> text(apiHostKey().name(), QString(), apiHostKey().domain());
        // A null setting (the "unset" row) writes nothing, while "" stores an empty value.
        if (!setting.isNull())
            Defaults::set(text, setting.arg(port));

        Options options;
        options.queueFile = QString();
        options.finishTimeout = 10s;
        LogCapture log;
        MixpanelInstance mixpanel(token, 0, options);
        // For built-in host rows, only the host that was read is checked.
        if (host.startsWith("https://api.mixpanel.com")) {
            QCOMPARE(mixpanel.options().apiHost, QUrl(host));
            return; // nothing is sent to the built-in host from a test
        }
        mixpanel.track("App Launched");
        mixpanel.flush();
        // One event goes out through flush() and one through finish(), so a usable host receives 2
        // requests.
        mixpanel.track("App Exited");
        const bool sent = mixpanel.finish();

        QCOMPARE(sent, !host.isEmpty());
        QCOMPARE(m_server->requests().size(), host.isEmpty() ? 0 : 2);
        if (host.isEmpty()) {
            QVERIFY(mixpanel.options().apiHost != QUrl("https://api.mixpanel.com"));
            QCOMPARE(names(mixpanel.queuedEvents()), (QStringList{"App Launched", "App Exited"}));
            const QStringList errors = log.texts("Analytics");
            // Both sends find the host unusable, yet the error is logged only once.
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.first().startsWith("analyticsAPIHost is not an http(s) address"),
                     qPrintable(errors.first()));
        } else {
            QCOMPARE(mixpanel.options().apiHost, QUrl(host.arg(port)));
            QCOMPARE(m_server->requests().first().path, QStringLiteral("/ana/track"));
        }
    }

    void mainInstance() {
        // No instance is the main one before initialize() is first called.
        QCOMPARE(Mixpanel::mainInstance(), nullptr);
        MixpanelInstance* first = Mixpanel::initialize(token, 1.0, optionsFor(m_server->url()));
        QCOMPARE(Mixpanel::mainInstance(), first);
        // A later initialize() without options gets the built-in host.
        QCOMPARE(Mixpanel::initialize(token, 1.0)->options().apiHost, QUrl("https://api.mixpanel.com"));
    }
};

// Expands to a main() that prepares the test process and creates only a QCoreApplication.
VELK_TEST_MAIN(MixpanelInstanceTest)
#include "tst_mixpanelinstance.moc"
