/*
 * Checks the Mixpanel client in two states: before initialize() its calls send nothing and no main
 * instance exists; after it, every track() goes at once to a loopback server standing in for the
 * API host. Each request body is parsed back into events so that the event name, the given
 * properties and the project token can be checked. A clock replaced through ScopedClock then shows
 * that time() followed by a track() of the same name adds the elapsed seconds as $duration, and
 * that other events get no duration.
 */
#include "loopbackserver.h"
#include "mixpanelclient.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

namespace {

// Parses the body as a JSON array and returns one object per element; a body that is not an array
// yields an empty list.
QList<QJsonObject> events(const RecordedRequest& request) {
    QList<QJsonObject> result;
    for (const QJsonValue& value : QJsonDocument::fromJson(request.body).array())
        result.append(value.toObject());
    return result;
}

} // namespace

class MixpanelClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Nothing has set a token or called initialize(), so time() and track() must leave no main
    // instance behind.
    void beforeInitializeNothingHappens() {
        const MixpanelClient client = Dependencies::get<MixpanelKey>();
        client.time("Window Focused");
        client.track("App Launched", Analytics::Properties{{"source", "AppDelegate"}});
        QCOMPARE(Analytics::Mixpanel::mainInstance(), nullptr);
    }

    void everyTrackIsSentAtOnce() {
        LoopbackServer server;
        // Every /track request gets a 200 answer with the plain text body "1".
        server.on("/track", [](const RecordedRequest&) { return CannedResponse{200, "1", "text/plain"}; });
        Defaults::set(MixpanelClient::projectTokenSetting(),
                      QStringLiteral("fedcba9876543210fedcba9876543210"));
        Defaults::set(Analytics::apiHostKey(), server.url());
        // The spy exists before initialize() so no request can be missed.
        QSignalSpy received(&server, &LoopbackServer::requestReceived);

        const MixpanelClient client = Dependencies::get<MixpanelKey>();
        client.initialize();
        QVERIFY(Analytics::Mixpanel::mainInstance());

        client.track("Send Message", Analytics::Properties{{"sender", "AI"}, {"type", "deeplink"}});
        QVERIFY(received.wait(10000));
        QCOMPARE(server.requests().size(), 1);
        const QList<QJsonObject> first = events(server.requests()[0]);
        QCOMPARE(first.size(), 1);
        QCOMPARE(first[0].value("event").toString(), QStringLiteral("Send Message"));
        const QJsonObject properties = first[0].value("properties").toObject();
        QCOMPARE(properties.value("sender").toString(), QStringLiteral("AI"));
        QCOMPARE(properties.value("type").toString(), QStringLiteral("deeplink"));
        QCOMPARE(properties.value("token").toString(), QStringLiteral("fedcba9876543210fedcba9876543210"));

        // The closure captures now by reference, so assigning to now later moves the client's
        // clock without a new ScopedClock.
        Date now(500.0);
        ScopedClock clock([&now] { return now; });
        client.time("Window Focused");
        client.track("Window Unfocused", std::nullopt);
        // Waits for the untimed event to arrive before the clock is advanced.
        QVERIFY(received.wait(10000));
        now = Date(503.0);
        client.track("Window Focused", std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 3, 10000);

        const QJsonObject unfocused = events(server.requests()[1]).first().value("properties").toObject();
        // QJsonObject lists keys in sorted order; an event tracked with no properties and not
        // timed carries only these four, with no $duration.
        QCOMPARE(unfocused.keys(), (QStringList{"$insert_id", "distinct_id", "time", "token"}));
        const QJsonObject focused = events(server.requests()[2]).first();
        QCOMPARE(focused.value("event").toString(), QStringLiteral("Window Focused"));
        // Timer started at 500.0 and the event tracked at 503.0 gives 503 − 500 = 3 seconds.
        QCOMPARE(focused.value("properties").toObject().value("$duration").toDouble(), 3.0);
    }
};

VELK_TEST_MAIN(MixpanelClientTest)
#include "tst_mixpanelclient.moc"
