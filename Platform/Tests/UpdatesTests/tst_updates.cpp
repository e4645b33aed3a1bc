/*
 * Tests the updater end to end: version comparison, appcast parsing, feed-setting checks, and
 * checks that the controller runs against servers on loopback ports. init clears the stored
 * defaults and installs recording alerts and a recording workspace through dependency overrides,
 * so each test sees only its own settings and can read what the updater reported or opened. A
 * network test starts a server, stores its address as the feed setting, builds a
 * StandardUpdaterController, asks it to check, and waits in awaitIdle until checking is allowed
 * again. It then inspects the recorded alerts. Options passed to the controller replace the
 * running version, time-out, size limit or interval for that one test.
 */
#include "appcast.h"
#include "loopbackserver.h"
#include "standardupdatercontroller.h"
#include "testsupport.h"
#include "updatealerts.h"
#include "updater.h"
#include "updatesettings.h"
#include "versioncomparison.h"
#include "workspace.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QSignalSpy>
#include <QTcpServer>

#include <memory>

using namespace std::chrono_literals;
using Kind = RecordingUpdateAlerts::Kind;

namespace {

// Wraps item XML in an RSS 2.0 channel that declares the sparkle and dc prefixes; feed("") is a
// well-formed feed with no items.
QByteArray feed(const QByteArray& items) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle" xmlns:dc="http://purl.org/dc/elements/1.1/">
  <channel>
    <title>VELK</title>
    <link>https://updates.velk.app/appcast.xml</link>
    <language>en</language>
)" + items +
           R"(
  </channel>
</rss>
)";
}

// One release in the shape most feeds use: versions on the enclosure.
QByteArray release(const QByteArray& version, const QByteArray& shortVersion) {
    // release("120", "1.2") gives the title "Version 1.2", sparkle:version "120" and display
    // version "1.2". The page, notes and download links are all built from the short version.
    return "<item><title>Version " + shortVersion + "</title>" + "<link>https://velk.app/releases/" +
           shortVersion + "</link>" + "<sparkle:releaseNotesLink>https://velk.app/notes/" + shortVersion +
           ".html</sparkle:releaseNotesLink>" + "<pubDate>Mon, 07 Dec 2026 10:00:00 +0000</pubDate>" +
           "<enclosure url=\"https://velk.app/download/VELK-" + shortVersion +
           ".tar.gz\" sparkle:version=\"" + version + "\" sparkle:shortVersionString=\"" + shortVersion +
           "\" length=\"1024\" type=\"application/octet-stream\"/></item>";
}

// The feed's web server, on a loopback port of its own.
class FeedServer {
public:
    FeedServer() {
        // Every request counts as a hit and gets the body and status last passed to serve; before
        // any serve call that is an empty 200.
        m_server.route("/appcast.xml", [this](const QHttpServerRequest&) {
            ++m_hits;
            return QHttpServerResponse("application/rss+xml", m_body, m_status);
        });
        // Port 0 lets the system choose a free port; listen returns 0 on failure.
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
        QVERIFY(m_port != 0);
    }
    void serve(QByteArray body,
               QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok) {
        m_body = std::move(body);
        m_status = status;
    }
    [[nodiscard]] QUrl url(const QString& path = QStringLiteral("/appcast.xml")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }
    [[nodiscard]] int hits() const { return m_hits; }

private:
    QHttpServer m_server;
    quint16 m_port = 0;
    QByteArray m_body;
    QHttpServerResponse::StatusCode m_status = QHttpServerResponse::StatusCode::Ok;
    int m_hits = 0;
};

// Takes the URL by value, so the caller's copy keeps its path.
QUrl withPath(QUrl url, const QString& path) {
    url.setPath(path);
    return url;
}

// An address where nothing listens: the port was free a moment ago.
QUrl deadAddress() {
    // Port 0 asks for a free port; closing the probe leaves nothing listening there, and the path
    // matches the one the other tests fetch.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(port));
}

} // namespace

class UpdatesTest : public QObject {
    Q_OBJECT

    std::shared_ptr<RecordingUpdateAlerts> m_alerts;
    std::shared_ptr<RecordingWorkspace> m_workspace;
    // Held by unique_ptr so that cleanup can end each override before the next init installs a new
    // one.
    std::unique_ptr<Dependencies::Override<UpdateAlertsKey>> m_alertsOverride;
    std::unique_ptr<Dependencies::Override<WorkspaceKey>> m_workspaceOverride;

    // Waits for the updater to finish the check under way.
    static void awaitIdle(Updater& updater) { QTRY_VERIFY_WITH_TIMEOUT(updater.canCheckForUpdates(), 10000); }

private Q_SLOTS:
    void init() {
        // Clears every stored setting, so a feed address or last-check date from an earlier test
        // does not carry over.
        Defaults::removeAll();
        m_alerts = std::make_shared<RecordingUpdateAlerts>();
        m_workspace = std::make_shared<RecordingWorkspace>();
        m_alertsOverride = std::make_unique<Dependencies::Override<UpdateAlertsKey>>(m_alerts);
        m_workspaceOverride = std::make_unique<Dependencies::Override<WorkspaceKey>>(m_workspace);
    }

    void cleanup() {
        m_alertsOverride.reset();
        m_workspaceOverride.reset();
    }

    void versionsCompareByNumber_data() {
        QTest::addColumn<QString>("lhs");
        QTest::addColumn<QString>("rhs");
        QTest::addColumn<int>("expected");
        // Components compare as numbers: 10 beats 9, so "1.10" is newer than "1.9" even though it
        // sorts lower as text.
        QTest::newRow("1.10 after 1.9") << "1.10"
                                        << "1.9" << 1;
        QTest::newRow("10 after 2") << "10"
                                    << "2" << 1;
        QTest::newRow("missing components are zero") << "1.0"
                                                     << "1.0.0" << 0;
        QTest::newRow("a patch after its release") << "1.0.1"
                                                   << "1.0" << 1;
        QTest::newRow("leading zeros") << "01.002"
                                       << "1.2" << 0;
        QTest::newRow("equal") << "2.3.4"
                               << "2.3.4" << 0;
        QTest::newRow("surrounding blanks") << " 1.2\n"
                                            << "1.2" << 0;
        // Both components overflow 64 bits (21 and 20 digits), so the comparison must not depend
        // on converting them to a fixed-width integer.
        QTest::newRow("beyond 64 bits") << "1.100000000000000000000"
                                        << "1.99999999999999999999" << 1;
        // A suffix after the numbers ranks below the bare release, but "2.0.1b1" still ranks above
        // "2.0" because its third component is higher.
        QTest::newRow("release after its beta") << "2.0"
                                                << "2.0b1" << 1;
        QTest::newRow("release after its tagged build") << "2.0"
                                                        << "2.0-rc1" << 1;
        QTest::newRow("beta 10 after beta 2") << "2.0b10"
                                              << "2.0b2" << 1;
        QTest::newRow("rc after beta") << "2.0rc1"
                                       << "2.0b3" << 1;
        QTest::newRow("beta of a patch after the release") << "2.0.1b1"
                                                           << "2.0" << 1;
        // An empty version compares equal to "0".
        QTest::newRow("no version at all") << ""
                                           << "0" << 0;
    }

    void versionsCompareByNumber() {
        QFETCH(QString, lhs);
        QFETCH(QString, rhs);
        QFETCH(int, expected);
        // Maps strong_ordering to -1, 0 or 1 to match the int column. The second compare swaps the
        // sides, so every row also checks the reverse order.
        const auto sign = [](std::strong_ordering order) { return order < 0 ? -1 : order > 0 ? 1 : 0; };
        QCOMPARE(sign(compareVersions(lhs, rhs)), expected);
        QCOMPARE(sign(compareVersions(rhs, lhs)), -expected);
    }

    void appcastReadsItsReleases() {
        const QByteArray xml =
            feed(release("120", "1.2") +
                 // Versions as elements, links relative to the feed.
                 "<item><title> Version 1.10 </title><sparkle:version>1.10</sparkle:version>"
                 "<sparkle:shortVersionString>1.10 (Linux)</sparkle:shortVersionString>"
                 "<link>/releases/1.10</link>"
                 "<description><![CDATA[<ul><li>Faster</li></ul>]]></description></item>"
                 // No version: not a release the updater can compare.
                 "<item><title>Announcement</title><link>https://velk.app/news</link></item>" +
                 release("1.9", "1.9"));
        // The feed URL is the base for resolving relative links: "/releases/1.10" takes that URL's
        // scheme and host.
        const Appcast appcast = Appcast::parse(xml, QUrl("https://updates.velk.app/feed/appcast.xml"));

        // Four items go in, but the announcement has no version and is dropped, which leaves
        // three.
        QCOMPARE(appcast.items().size(), 3);
        const AppcastItem& first = appcast.items()[0];
        QCOMPARE(first.title, QStringLiteral("Version 1.2"));
        QCOMPARE(first.version, QStringLiteral("120"));
        QCOMPARE(first.displayVersion(), QStringLiteral("1.2"));
        QCOMPARE(first.link, QUrl("https://velk.app/releases/1.2"));
        QCOMPARE(first.releaseNotesLink, QUrl("https://velk.app/notes/1.2.html"));

        const AppcastItem& second = appcast.items()[1];
        // Surrounding blanks in the title are trimmed.
        QCOMPARE(second.title, QStringLiteral("Version 1.10"));
        QCOMPARE(second.version, QStringLiteral("1.10"));
        QCOMPARE(second.displayVersion(), QStringLiteral("1.10 (Linux)"));
        QCOMPARE(second.link, QUrl("https://updates.velk.app/releases/1.10"));
        QCOMPARE(second.pageURL(), QUrl("https://updates.velk.app/releases/1.10"));

        // The highest version, wherever it stands in the feed.
        QCOMPARE(appcast.newestItem()->version, QStringLiteral("120"));
        // Parsing with no base URL still works; a feed without items has no newest item.
        QVERIFY(!Appcast::parse(feed("")).newestItem());
    }

    // pageURL takes the link when it is an http or https address, otherwise the notes link under
    // the same rule, otherwise nothing.
    void onlyWebPagesAreOffered_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QUrl>("expected");
        QTest::newRow("web page") << "https://velk.app/r"
                                  << "https://velk.app/n" << QUrl("https://velk.app/r");
        QTest::newRow("notes when no page") << ""
                                            << "http://velk.app/n" << QUrl("http://velk.app/n");
        QTest::newRow("local file skipped") << "file:///usr/bin/env"
                                            << "https://velk.app/n" << QUrl("https://velk.app/n");
        QTest::newRow("other schemes skipped") << "sms:+15550100"
                                               << "javascript:alert(1)" << QUrl();
    }

    void onlyWebPagesAreOffered() {
        QFETCH(QString, link);
        QFETCH(QString, notes);
        QFETCH(QUrl, expected);
        // Fields in order: title, version, an empty third field, link and notes link.
        const AppcastItem item{"t", "2.0", {}, QUrl(link), QUrl(notes)};
        QCOMPARE(item.pageURL().value_or(QUrl()), expected);
    }

    void malformedFeedsAreErrors_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray() << "not valid XML";
        QTest::newRow("not XML") << QByteArray("{\"version\": \"2.0\"}") << "not valid XML";
        QTest::newRow("a web page") << QByteArray("<html><body>Moved</body></html>") << "not an RSS feed";
        // The first 300 bytes end inside the channel header, so the document is left unclosed.
        QTest::newRow("cut off") << feed(release("2.0", "2.0")).left(300) << "not valid XML";
        QTest::newRow("broken tags") << feed("<item><title>2.0</item>") << "not valid XML";
        // Using a prefix that was never declared fails as XML, not as RSS, so parsing is
        // namespace-aware.
        QTest::newRow("undeclared prefix")
            << QByteArray("<rss><channel><item><sparkle:version>2</sparkle:version></item></channel></rss>")
            << "not valid XML";
        QTest::newRow("no channel") << QByteArray("<rss version=\"2.0\"></rss>") << "no channel";
    }

    void malformedFeedsAreErrors() {
        QFETCH(QByteArray, xml);
        QFETCH(QString, message);
        try {
            Appcast::parse(xml);
            // Reached only when parse returns instead of throwing UpdateError.
            QFAIL("a malformed feed was read");
        } catch (const UpdateError& error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
    }

    void userInitiatedCheckTellsTheResult_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("running");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("detail"); // the newer version, or part of the error
        // The releases are out of order. The newest is 1.10 by number even though 1.9.2 comes
        // first.
        const QByteArray releases =
            feed(release("1.9.2", "1.9.2") + release("1.10", "1.10") + release("1.8", "1.8"));
        QTest::newRow("newer") << releases << 200 << "1.9.2" << Kind::updateAvailable << "1.10";
        QTest::newRow("same") << releases << 200 << "1.10" << Kind::upToDate << "";
        // "1.10.0" equals "1.10" because a missing component counts as zero.
        QTest::newRow("same, written longer") << releases << 200 << "1.10.0" << Kind::upToDate << "";
        // A running version newer than any release in the feed is reported as up to date.
        QTest::newRow("older") << releases << 200 << "2.0" << Kind::upToDate << "";
        QTest::newRow("malformed") << releases.left(200) << 200 << "1.0" << Kind::error << "not valid XML";
        QTest::newRow("no versions") << feed("<item><title>Soon</title></item>") << 200 << "1.0"
                                     << Kind::error << "lists no versions";
        // The message quotes the HTTP status.
        QTest::newRow("server error") << QByteArray("oops") << 500 << "1.0" << Kind::error << "answered 500";
    }

    void userInitiatedCheckTellsTheResult() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, running);
        QFETCH(Kind, kind);
        QFETCH(QString, detail);
        FeedServer server;
        server.serve(body, QHttpServerResponse::StatusCode(status));
        Defaults::set(UpdateSettings::feedURL, server.url());

        // true starts the updater at once; the option replaces the application's version with the
        // row's.
        StandardUpdaterController controller(true, {.currentVersion = running});
        controller.checkForUpdates();
        awaitIdle(*controller.updater());

        // One request to check gives exactly one fetch and exactly one alert.
        QCOMPARE(server.hits(), 1);
        QCOMPARE(m_alerts->alerts().size(), 1);
        const RecordingUpdateAlerts::Alert alert = m_alerts->alerts().constFirst();
        QCOMPARE(alert.kind, kind);
        if (kind == Kind::updateAvailable) {
            QCOMPARE(alert.update->displayVersion(), detail);
            QCOMPARE(alert.currentVersion, running);
        } else if (kind == Kind::upToDate) {
            QCOMPARE(alert.currentVersion, running);
        } else {
            QVERIFY2(alert.errorMessage.contains(detail), qPrintable(alert.errorMessage));
        }
        // Nothing is opened unless the user asks.
        QVERIFY(m_workspace->openedURLs().isEmpty());
    }

    void missingFeedAndDeadServerAreErrors_data() {
        QTest::addColumn<bool>("dead");
        QTest::addColumn<QString>("message");
        QTest::newRow("404") << false << "answered 404";
        QTest::newRow("connection refused") << true << "could not be reached";
    }

    void missingFeedAndDeadServerAreErrors() {
        QFETCH(bool, dead);
        QFETCH(QString, message);
        FeedServer server;
        // FeedServer routes only "/appcast.xml", so "/missing.xml" gets QHttpServer's 404.
        Defaults::set(UpdateSettings::feedURL, dead ? deadAddress() : server.url("/missing.xml"));

        StandardUpdaterController controller(true, {.currentVersion = "1.0"});
        controller.checkForUpdates();
        awaitIdle(*controller.updater());

        QCOMPARE(m_alerts->alerts().size(), 1);
        QCOMPARE(m_alerts->alerts()[0].kind, Kind::error);
        QVERIFY2(m_alerts->alerts()[0].errorMessage.contains(message),
                 qPrintable(m_alerts->alerts()[0].errorMessage));
        // A failed check may be tried again at once.
        QVERIFY(controller.updater()->canCheckForUpdates());
    }

    // Only an unset or empty setting means the built-in feed. An address with a
    // typing error is not read as that default: the check fails without fetching.
    void theFeedSetting_data() {
        QTest::addColumn<QString>("setting"); // %1: the feed server's port
        QTest::addColumn<bool>("fetched");
        QTest::newRow("http") << "http://127.0.0.1:%1/appcast.xml" << true;
        QTest::newRow("a blank in the path") << "http://127.0.0.1:%1/app cast.xml" << false;
        QTest::newRow("a stray percent sign") << "http://127.0.0.1:%1/app%.xml" << false;
        QTest::newRow("a blank in the host") << "http://127.0.0.1 :%1/appcast.xml" << false;
        QTest::newRow("no scheme") << "127.0.0.1:%1/appcast.xml" << false;
        QTest::newRow("a local file") << "file:///etc/passwd" << false;
        QTest::newRow("no host") << "http:///appcast.xml" << false;
    }
    void theFeedSetting() {
        QFETCH(QString, setting);
        QFETCH(bool, fetched);
        FeedServer server;
        server.serve(feed(release("1.0", "1.0")));
        // Same name and domain as the feed setting, but typed as text, so the raw string is stored
        // as written and reaches the updater unconverted.
        const Defaults::Key<QString> text(UpdateSettings::feedURL.name(), QString(),
                                          UpdateSettings::feedURL.domain());
        // Rows containing %1 get the server's real port; the others are stored unchanged.
        Defaults::set(text, setting.contains("%1") ? setting.arg(server.url().port()) : setting);

        StandardUpdaterController controller(true, {.currentVersion = "1.0"});
        controller.checkForUpdates();
        awaitIdle(*controller.updater());
        // A rejected address is never fetched: zero hits, and the single alert is an error.
        QCOMPARE(server.hits(), fetched ? 1 : 0);
        QCOMPARE(m_alerts->alerts().size(), 1);
        if (fetched) {
            QCOMPARE(m_alerts->alerts()[0].kind, Kind::upToDate);
        } else {
            QCOMPARE(m_alerts->alerts()[0].kind, Kind::error);
            QVERIFY2(m_alerts->alerts()[0].errorMessage.contains("not a web address"),
                     qPrintable(m_alerts->alerts()[0].errorMessage));
        }
    }

    void anUnsetOrEmptyFeedSettingMeansTheBuiltInFeed() {
        const QUrl builtIn("https://updates.velk.app/appcast.xml");
        // init cleared the defaults, so this first read is the unset case; the second read follows
        // an explicitly stored empty string.
        QCOMPARE(UpdateSettings::configuredFeedURL(), builtIn);
        Defaults::set(Defaults::Key<QString>(UpdateSettings::feedURL.name(), QString(),
                                             UpdateSettings::feedURL.domain()),
                      QString());
        QCOMPARE(UpdateSettings::configuredFeedURL(), builtIn);
    }

    // A feed that trickles in, a byte at a time, never stalls long; the fetch ends
    // at its time-out all the same and closes the connection.
    void aTricklingFeedEndsAtTheTimeOut() {
        StreamingLoopbackServer trickle({1 << 20, 1, 20ms});
        QUrl feedURL = trickle.url();
        feedURL.setPath("/appcast.xml");
        Defaults::set(UpdateSettings::feedURL, feedURL);

        // A 300 ms time-out; the message gives it in seconds, "0.3".
        StandardUpdaterController controller(true, {.currentVersion = "1.0", .requestTimeout = 300ms});
        controller.checkForUpdates();
        awaitIdle(*controller.updater());
        QCOMPARE(m_alerts->alerts().size(), 1);
        QVERIFY2(m_alerts->alerts()[0].errorMessage.contains("did not send the feed within 0.3 seconds"),
                 qPrintable(m_alerts->alerts()[0].errorMessage));
        // No open connections proves the client closed the socket after giving up; polled for up
        // to 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(trickle.openConnections(), 0, 20000);
    }

    // A feed that never ends, sent as fast as the connection carries it while the
    // thread is busy: the fetch stops taking it in, then ends at the size limit
    // and closes the connection. So it does where a redirect led it.
    void anEndlessFeedEndsAtTheLimit_data() {
        QTest::addColumn<bool>("redirected");
        QTest::newRow("the feed's address") << false;
        QTest::newRow("where a redirect leads") << true;
    }
    void anEndlessFeedEndsAtTheLimit() {
        QFETCH(bool, redirected);
        EndlessLoopbackServer endless;
        const QUrl endlessFeed = withPath(endless.url(), "/appcast.xml");
        // The redirecting server answers with a 302 to the endless feed. It exists in both rows
        // but is only contacted when the setting points at it.
        RawLoopbackServer redirecting(redirectTo(endlessFeed, 302));
        Defaults::set(UpdateSettings::feedURL,
                      redirected ? withPath(redirecting.url(), "/appcast.xml") : endlessFeed);

        StandardUpdaterController controller(true, {.currentVersion = "1.0"});
        controller.checkForUpdates();
        // Waits until the endless server has read the request before the remaining checks run.
        QTRY_COMPARE_WITH_TIMEOUT(endless.requestsRead(), 1, 20000);
        QVERIFY(endless.answerWhileBlocked());
        awaitIdle(*controller.updater());
        // The redirect is taken once in the redirected row and never in the direct row.
        QCOMPARE(redirecting.connectionCount(), redirected ? 1 : 0);
        QCOMPARE(m_alerts->alerts().size(), 1);
        QCOMPARE(m_alerts->alerts()[0].kind, Kind::error);
        QVERIFY2(m_alerts->alerts()[0].errorMessage.contains("larger than"),
                 qPrintable(m_alerts->alerts()[0].errorMessage));
        QTRY_COMPARE_WITH_TIMEOUT(endless.openConnections(), 0, 20000);
    }

    // A feed may be as large as the limit, and not a byte larger.
    void theFeedMayBeAsLargeAsTheLimit_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("read");
        // More than one read of the reply's buffer.
        constexpr qint64 limit = 100 * 1024;
        // 100 × 1024 = 102400 bytes: a body of exactly that size is read and gives "up to date",
        // while 102401 bytes gives an error.
        QTest::newRow("the limit") << limit << true;
        QTest::newRow("a byte more") << limit + 1 << false;
    }
    void theFeedMayBeAsLargeAsTheLimit() {
        QFETCH(qint64, size);
        QFETCH(bool, read);
        FeedServer server;
        const QByteArray body = feed(release("1.0", "1.0"));
        // Blanks after the feed's end pad it.
        server.serve(body + QByteArray(size - body.size(), ' '));
        Defaults::set(UpdateSettings::feedURL, server.url());

        // The same 102400 bytes as the limit in the data rows.
        StandardUpdaterController controller(true, {.currentVersion = "1.0", .maxFeedBytes = 100 * 1024});
        controller.checkForUpdates();
        awaitIdle(*controller.updater());
        QCOMPARE(m_alerts->alerts().size(), 1);
        const RecordingUpdateAlerts::Alert alert = m_alerts->alerts().constFirst();
        QCOMPARE(alert.kind, read ? Kind::upToDate : Kind::error);
        // The message names the limit in bytes.
        if (!read)
            QVERIFY2(alert.errorMessage.contains("larger than 102400 bytes"), qPrintable(alert.errorMessage));
    }

    // The feed is public: a redirect is followed, but never from https to plain
    // http, where anyone on the way could hand out a feed of their own.
    void aRedirectKeepsTheFeedOnHttps_data() {
        QTest::addColumn<bool>("toHttps");
        QTest::newRow("https to https") << true;
        QTest::newRow("https to http") << false;
    }
    void aRedirectKeepsTheFeedOnHttps() {
        QFETCH(bool, toHttps);
        const QByteArray body = feed(release("1.0", "1.0"));
        // A fixed TLS reply carrying the whole feed, with its length given and the connection
        // closed after sending.
        RawLoopbackServer secure("HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nContent-Length: " +
                                     QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body,
                                 RawLoopbackServer::Transport::tls);
        FeedServer plain;
        plain.serve(body);
        const QUrl target = toHttps ? withPath(secure.url(), "/appcast.xml") : plain.url();
        // The redirecting server itself speaks TLS, so in the second row the redirect goes from
        // https to plain http.
        RawLoopbackServer redirecting(redirectTo(target, 302), RawLoopbackServer::Transport::tls);
        Defaults::set(UpdateSettings::feedURL, withPath(redirecting.url(), "/appcast.xml"));

        StandardUpdaterController controller(true, {.currentVersion = "1.0"});
        controller.checkForUpdates();
        awaitIdle(*controller.updater());
        QCOMPARE(redirecting.connectionCount(), 1);
        QCOMPARE(m_alerts->alerts().size(), 1);
        const RecordingUpdateAlerts::Alert alert = m_alerts->alerts().constFirst();
        // On failure the recorded error message is printed.
        QVERIFY2(alert.kind == (toHttps ? Kind::upToDate : Kind::error), qPrintable(alert.errorMessage));
        QCOMPARE(secure.connectionCount(), toHttps ? 1 : 0);
        // The plain server is hit in neither row: in the https row the redirect goes elsewhere,
        // and in the http row the redirect is refused before any request is sent.
        QCOMPARE(plain.hits(), 0);
    }

    void theNewerVersionsPageOpensWhenAsked_data() {
        QTest::addColumn<bool>("opens");
        QTest::newRow("open") << true;
        QTest::newRow("not now") << false;
    }

    void theNewerVersionsPageOpensWhenAsked() {
        QFETCH(bool, opens);
        FeedServer server;
        server.serve(feed(release("2.1", "2.1")));
        Defaults::set(UpdateSettings::feedURL, server.url());
        // The recording alert answers as if the user chose to open the page or declined; the
        // workspace records what was opened.
        m_alerts->setOpensPage(opens);

        StandardUpdaterController controller(true, {.currentVersion = "2.0"});
        controller.checkForUpdates();
        awaitIdle(*controller.updater());

        // Opening the page opens the item's link, not its download.
        QCOMPARE(m_workspace->openedURLs(),
                 opens ? QList<QUrl>{QUrl("https://velk.app/releases/2.1")} : QList<QUrl>{});
    }

    void theRunningVersionIsTheApplications() {
        FeedServer server;
        server.serve(feed(release("3.0", "3.0")));
        Defaults::set(UpdateSettings::feedURL, server.url());
        QCoreApplication::setApplicationVersion(QStringLiteral("3.0.0"));

        // With no currentVersion option the controller takes the application version; "3.0.0"
        // equals the feed's "3.0", so the result is up to date.
        StandardUpdaterController controller(true);
        QCOMPARE(controller.updater()->currentVersion(), QStringLiteral("3.0.0"));
        controller.checkForUpdates();
        awaitIdle(*controller.updater());
        QCOMPARE(m_alerts->alerts().size(), 1);
        QCOMPARE(m_alerts->alerts()[0].kind, Kind::upToDate);
        // Restores the empty application version so later tests do not inherit it.
        QCoreApplication::setApplicationVersion(QString());
    }

    void canCheckIsFalseWhileACheckRuns() {
        FeedServer server;
        server.serve(feed(release("2.0", "2.0")));
        Defaults::set(UpdateSettings::feedURL, server.url());
        // Holding keeps the alert from finishing until release is called, so the check stays under
        // way while its result is shown.
        m_alerts->setHolding(true);

        // false builds the controller without starting the updater.
        StandardUpdaterController controller(false, {.currentVersion = "1.0"});
        Updater* updater = controller.updater();
        QSignalSpy changes(updater, &Updater::canCheckForUpdatesChanged);
        // Not started: no check may start, and asking does nothing.
        QVERIFY(!updater->canCheckForUpdates());
        controller.checkForUpdates();
        QVERIFY(!updater->property("canCheckForUpdates").toBool());

        controller.startUpdater();
        QVERIFY(updater->canCheckForUpdates());
        // The spy counts emissions. Starting the updater gives one emission with true, and
        // starting a check gives a second with false.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0][0].toBool(), true);

        controller.checkForUpdates();
        QVERIFY(!updater->canCheckForUpdates());
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes[1][0].toBool(), false);
        // A second request while one runs starts nothing.
        controller.checkForUpdates();
        updater->checkForUpdatesInBackground();

        // Still false while the user has the result in front of them.
        QSignalSpy presented(m_alerts.get(), &RecordingUpdateAlerts::presented);
        QVERIFY(presented.wait(10000));
        QVERIFY(!updater->canCheckForUpdates());

        m_alerts->release();
        awaitIdle(*updater);
        // Releasing the alert gives the third emission, with true. The extra requests caused no
        // fetch and no alert: still one hit and one alert.
        QCOMPARE(changes.size(), 3);
        QCOMPARE(changes[2][0].toBool(), true);
        QCOMPARE(server.hits(), 1);
        QCOMPARE(m_alerts->alerts().size(), 1);
    }

    void startingBeginsTheSchedule() {
        // Fixes the clock, so starting the updater with no stored last-check date writes exactly
        // this date.
        const ScopedClock clock(Date(800000000.0));
        {
            StandardUpdaterController controller(true);
            QVERIFY(controller.updater()->canCheckForUpdates());
            QCOMPARE(Defaults::get(UpdateSettings::lastCheckDate), Date(800000000.0));
        }
        // A later launch keeps counting from the earlier check.
        Defaults::set(UpdateSettings::lastCheckDate, Date(790000000.0));
        StandardUpdaterController controller(true);
        // An existing last-check date is kept on start, not replaced by the current time.
        QCOMPARE(Defaults::get(UpdateSettings::lastCheckDate), Date(790000000.0));
    }

    // Only a newer version raises an alert from a scheduled check; up-to-date results, malformed
    // feeds and 404s stay silent.
    void scheduledChecksOnlyReportNewerVersions_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("reported");
        QTest::newRow("newer") << feed(release("2.0", "2.0")) << 200 << true;
        QTest::newRow("same") << feed(release("1.0", "1.0")) << 200 << false;
        QTest::newRow("malformed") << QByteArray("<rss><channel>") << 200 << false;
        QTest::newRow("404") << QByteArray() << 404 << false;
    }

    void scheduledChecksOnlyReportNewerVersions() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, reported);
        FeedServer server;
        server.serve(body, QHttpServerResponse::StatusCode(status));
        Defaults::set(UpdateSettings::feedURL, server.url());
        // The last check was a day and more ago: the next one is due at start.
        Defaults::set(UpdateSettings::lastCheckDate, Date::now().addingTimeInterval(-2 * 86400));

        // A 100 ms interval makes at least two scheduled checks happen within the 10-second wait.
        StandardUpdaterController controller(true, {.currentVersion = "1.0", .checkInterval = 100ms});
        // Due at once, and again each time the interval has passed.
        QTRY_VERIFY_WITH_TIMEOUT(server.hits() >= 2, 10000);
        awaitIdle(*controller.updater());
        QCOMPARE(m_alerts->alerts().isEmpty(), !reported);
        // Any alert that appears must be an update notice.
        for (const RecordingUpdateAlerts::Alert& alert : m_alerts->alerts())
            QCOMPARE(alert.kind, Kind::updateAvailable);
        // The last-check date moves to the present in every row, including the failing ones.
        QVERIFY(Date::now().timeIntervalSince(Defaults::get(UpdateSettings::lastCheckDate)) < 60);
    }
};

VELK_TEST_MAIN(UpdatesTest)
#include "tst_updates.moc"
