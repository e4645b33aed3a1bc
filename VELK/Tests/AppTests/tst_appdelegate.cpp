#include "appdelegate.h"
#include "appfixture.h"
#include "appmodel.h"
#include "messagesviewmodel.h"

#include <QSignalSpy>

using AppFakes::FakeShell;

namespace {

// The lines from the first one equal to `first` on.
QStringList from(const QStringList& lines, const QString& first) {
    const qsizetype start = lines.indexOf(first);
    return start < 0 ? QStringList{} : lines.mid(start);
}

} // namespace

class AppDelegateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void launchRunsInOrder() {
        AppFixture f;
        ConsoleCapture console;
        auto shell = std::make_unique<FakeShell>();
        FakeShell* desktop = shell.get();
        AppDelegate delegate(std::move(shell));
        QVERIFY(delegate.appModel());
        QVERIFY(!delegate.window());

        delegate.applicationDidFinishLaunching();
        // Everything up to the last line runs at once, before any queued work.
        QCOMPARE(from(console.lines(), "Setting up application"),
                 (QStringList{
                     "Setting up application",
                     "· status item made",
                     "Total senders: 0",
                     "Status item button configured",
                     "· activate",
                     "· popover 400x600",
                     "Popover created",
                     "· window 100,100 600x800 titled closable miniaturizable",
                     "· window centred",
                     "· window title VELK",
                     "· window kept when closed",
                     "· mixpanel initialize",
                     "· mixpanel track App Launched {\"source\":\"AppDelegate\"}",
                     "AppDelegate setup complete",
                 }));
        QCOMPARE(desktop->popoverModel, delegate.appModel());

        // The launch task shows the window once its permission check is done.
        QTRY_VERIFY_WITH_TIMEOUT(console.lines().contains("· window to front"), 10000);
        const QStringList later = from(console.lines(), "AppDelegate setup complete");
        const qsizetype content = later.indexOf("· window content");
        QCOMPARE(later.at(content + 1), QStringLiteral("· window to front"));
        QVERIFY(later.indexOf("fullDiskAccess: authorized") < content);
        QVERIFY(later.indexOf("contactsAccess: authorized") < content);
        // The queued update of the count delivered on subscribing.
        const qsizetype update = later.indexOf("Total senders: 0");
        QVERIFY(update > 0);
        QCOMPARE(later.value(update + 1), QStringLiteral("Status item button configured"));
        QCOMPARE(desktop->window->contentViews, 1);
    }

    void trayCountFollowsTheSenders() {
        AppFixture f;
        f.waitingSenders({AppFixture::ada, AppFixture::bob, AppFixture::cy});
        ConsoleCapture console;
        auto shell = std::make_unique<FakeShell>();
        FakeShell* desktop = shell.get();
        AppDelegate delegate(std::move(shell));
        delegate.applicationDidFinishLaunching();

        AppFakes::FakeStatusItem* item = desktop->statusItem;
        QCOMPARE(item->title, QString());
        QCOMPARE(item->length, 42.0);
        QCOMPARE(item->toolTip, QStringLiteral("VELK"));
        QTRY_COMPARE_WITH_TIMEOUT(item->title, QStringLiteral("3"), 10000);
        QCOMPARE(item->length, 42.0);
        QCOMPARE(item->toolTip, QStringLiteral("VELK: 3 senders waiting"));
        QVERIFY(console.lines().contains("Total senders: 3"));

        // Fewer senders: the title and the image are made again.
        const int imageUpdates = item->imageUpdates;
        f.waitingSenders({AppFixture::bob});
        TestSupport::await(f.fetcher->fetchMessageGroups());
        QTRY_COMPARE_WITH_TIMEOUT(item->title, QStringLiteral("1"), 10000);
        QCOMPARE(item->toolTip, QStringLiteral("VELK: 1 sender waiting"));
        QVERIFY(item->imageUpdates > imageUpdates);

        f.waitingSenders({});
        TestSupport::await(f.fetcher->fetchMessageGroups());
        QTRY_COMPARE_WITH_TIMEOUT(item->title, QString(), 10000);
        QCOMPARE(item->length, 42.0);
    }

    void trayImageIsTheMessagingApplicationsIcon_data() {
        QTest::addColumn<std::optional<QString>>("installed");
        QTest::addColumn<QString>("drawnFrom");
        QTest::newRow("an application handles sms: links")
            << std::optional<QString>("/usr/share/applications/chat.desktop") << "file";
        QTest::newRow("none: the symbol") << std::optional<QString>() << "symbol";
    }
    void trayImageIsTheMessagingApplicationsIcon() {
        QFETCH(std::optional<QString>, installed);
        QFETCH(QString, drawnFrom);
        AppFixture f;
        ConsoleCapture console;
        auto shell = std::make_unique<FakeShell>();
        FakeShell* desktop = shell.get();
        desktop->installedApplication = installed;
        AppDelegate delegate(std::move(shell));
        delegate.applicationDidFinishLaunching();

        QCOMPARE(desktop->lookedUp.value(0), QStringLiteral("com.apple.MobileSMS"));
        const QImage icon = delegate.appIcon(QStringLiteral("com.apple.MobileSMS"));
        QVERIFY(!icon.text(drawnFrom).isEmpty());
        if (drawnFrom == "symbol") {
            QCOMPARE(icon.text("symbol"), QStringLiteral("message"));
            QCOMPARE(icon.text("description"), QStringLiteral("VELK"));
        }

        // Redrawn at 24 by 24 with a point of transparent margin.
        const QImage shown = desktop->statusItem->image;
        QCOMPARE(shown.size(), QSize(24, 24));
        QCOMPARE(qAlpha(shown.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(shown.pixel(23, 12)), 0);
        QCOMPARE(qAlpha(shown.pixel(1, 1)), 255);
        QCOMPARE(qAlpha(shown.pixel(22, 22)), 255);
    }

    void withoutATrayTheItemStaysEmpty() {
        AppFixture f;
        ConsoleCapture console;
        auto shell = std::make_unique<FakeShell>(false);
        FakeShell* desktop = shell.get();
        AppDelegate delegate(std::move(shell));
        delegate.applicationDidFinishLaunching();

        const QStringList lines = from(console.lines(), "Setting up application");
        QCOMPARE(lines.mid(1, 3),
                 (QStringList{"· status item made", "Failed to get status item button", "· activate"}));
        QVERIFY(!lines.contains("Total senders: 0"));
        // The deferred updates fail the same way; the window still comes up.
        QTRY_VERIFY_WITH_TIMEOUT(console.lines().contains("· window to front"), 10000);
        QVERIFY(console.lines().count("Failed to get status item button") >= 2);
        QVERIFY(console.lines().filter("Total senders").isEmpty());
        QVERIFY(desktop->statusItem->image.isNull());
        QCOMPARE(desktop->statusItem->length, 0.0);
    }

    void clickingTheItemBringsTheWindowBack() {
        AppFixture f;
        ConsoleCapture console;
        auto shell = std::make_unique<FakeShell>();
        FakeShell* desktop = shell.get();
        AppDelegate delegate(std::move(shell));
        delegate.applicationDidFinishLaunching();
        QTRY_VERIFY_WITH_TIMEOUT(console.lines().contains("· window to front"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(delegate.appModel()->appState(), AppModel::AppState::authorized, 10000);

        console.clear();
        QSignalSpy gate(delegate.appModel(), &AppModel::appStateChanged);
        desktop->statusItem->click();
        QCOMPARE(console.lines(), (QStringList{"· window to front", "· activate"}));
        // The gate is re-derived afterwards, from the stored statuses.
        QVERIFY(gate.isEmpty());
        QVERIFY(gate.wait(10000));
        // The same window, its content made once.
        QCOMPARE(desktop->window->contentViews, 1);
    }

    void closingTheWindowQuitsOnlyWithoutATray_data() {
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<int>("terminations");
        QTest::newRow("a tray brings the window back: it only hides") << true << 0;
        QTest::newRow("no tray: nothing could bring it back, so it quits") << false << 1;
    }
    void closingTheWindowQuitsOnlyWithoutATray() {
        QFETCH(bool, trayAvailable);
        QFETCH(int, terminations);
        AppFixture f;
        ConsoleCapture console;
        auto shell = std::make_unique<FakeShell>(trayAvailable);
        FakeShell* desktop = shell.get();
        AppDelegate delegate(std::move(shell));
        QSignalSpy terminate(&delegate, &AppDelegate::terminateRequested);
        delegate.applicationDidFinishLaunching();
        QTRY_VERIFY_WITH_TIMEOUT(console.lines().contains("· window to front"), 10000);

        desktop->window->close();
        QCOMPARE(terminate.count(), terminations);
        // The delegate keeps the window either way.
        QCOMPARE(delegate.window(), desktop->window.data());
    }

    void exitIsTracked() {
        AppFixture f;
        ConsoleCapture console;
        AppDelegate delegate(std::make_unique<FakeShell>());
        delegate.applicationDidFinishLaunching();
        console.clear();
        delegate.applicationWillTerminate();
        QCOMPARE(console.lines(), QStringList{"· mixpanel track App Exited {\"source\":\"AppDelegate\"}"});
        QTRY_VERIFY_WITH_TIMEOUT(console.lines().contains("· window to front"), 10000);
    }
};

VELK_GUI_TEST_MAIN(AppDelegateTest)
#include "tst_appdelegate.moc"
