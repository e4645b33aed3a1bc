#include "appdelegate.h"
#include "appfixture.h"
#include "applicationcommands.h"
#include "appmodel.h"
#include "defaultsstore.h"
#include "qtdesktopshell.h"
#include "quickappwindow.h"
#include "settingsmenustate.h"
#include "statusitemimage.h"
#include "theme.h"
#include "velkapp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QIcon>
#include <QMenu>
#include <QQuickItem>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(ZULKit_UIPlugin)
Q_IMPORT_QML_PLUGIN(VELK_HivePlugin)
Q_IMPORT_QML_PLUGIN(VELK_ReplyAssistant_ChatPlugin)
Q_IMPORT_QML_PLUGIN(VELK_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(VELK_HomePlugin)

namespace {

void writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

// XDG folders inside the test's home for the lifetime of the object.
struct ScopedDesktop {
    TestSupport::ScopedHome home;
    QList<std::pair<const char*, std::optional<QByteArray>>> previous;
    ScopedDesktop() {
        const std::pair<const char*, const char*> folders[] = {{"XDG_CONFIG_HOME", ".config"},
                                                               {"XDG_DATA_HOME", ".local/share"},
                                                               {"XDG_CONFIG_DIRS", "etc/xdg"},
                                                               {"XDG_DATA_DIRS", "usr/share"}};
        for (const auto& [name, folder] : folders) {
            previous.append(
                {name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
            qputenv(name, home.filePath(folder).toLocal8Bit());
        }
    }
    // The process's own folders come back, so nothing later writes into the user's.
    ~ScopedDesktop() {
        for (const auto& [name, value] : previous) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
};

// Whether an item of that name is built under `item`.
bool built(const QQuickItem* item, const QString& name) {
    if (item->objectName() == name)
        return true;
    const QList<QQuickItem*> children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(),
                       [&name](const QQuickItem* child) { return built(child, name); });
}

} // namespace

class DesktopShellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A tray gives its item a square of its own size: the icon fills it and the
    // count sits on a badge over the icon's lower right corner.
    void theTrayItemShowsTheIconAndTheCountOnIt() {
        QImage icon(24, 24, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::blue);
        const QImage bare = StatusItemImage::composed(icon, QString(), 22);
        QCOMPARE(bare.size(), QSize(22, 22));
        const auto hasBadge = [](const QImage& image) {
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y) == Theme::red())
                        return true;
            return false;
        };
        QVERIFY(!hasBadge(bare));
        QCOMPARE(bare.pixelColor(21, 21), QColor(Qt::blue));
        const QImage counted = StatusItemImage::composed(icon, QStringLiteral("7"), 22);
        QVERIFY(hasBadge(counted));
        QCOMPARE(counted.pixelColor(4, 4), QColor(Qt::blue));

        // Drawn for every square a tray may give, the one it gives among them.
        const QIcon trayIcon = StatusItemImage::trayIcon(icon, QStringLiteral("7"));
        for (const int side : {16, 22, 24, 32, 48})
            QVERIFY(trayIcon.availableSizes().contains(QSize(side, side)));
        QCOMPARE(trayIcon.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 counted);
    }

    // The count is readable whole at every count: set smaller the more digits it has,
    // never cut off by the square.
    void theTrayCountIsWholeAtEveryCount_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("title");
        // The tray of the usual panels, and a taller one.
        for (const int side : {22, 24, 32})
            for (const char* count : {"1", "35", "160", "1610", "16100"})
                QTest::addRow("%s on %d", count, side) << side << QString::fromLatin1(count);
    }
    void theTrayCountIsWholeAtEveryCount() {
        QFETCH(int, side);
        QFETCH(QString, title);
        // A clear icon, so the only ink is the badge and its digits.
        QImage icon(24, 24, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        const QImage image = StatusItemImage::composed(icon, title, side);
        QCOMPARE(image.size(), QSize(side, side));

        // The digits: the white ink on the red badge, where it covers at least a
        // quarter of a pixel.
        QRect digits;
        const int badgeGreen = Theme::red().green();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                if (colour.alpha() == 255 && colour.green() >= badgeGreen + (255 - badgeGreen) / 4)
                    digits |= QRect(x, y, 1, 1);
            }
        QVERIFY(!digits.isEmpty());
        // Inside the image, clear of its edges.
        QVERIFY2(digits.left() >= 1 && digits.top() >= 1 && digits.right() <= side - 2 &&
                     digits.bottom() <= side - 2,
                 qPrintable(QStringLiteral("digits at %1,%2 %3x%4")
                                .arg(digits.x())
                                .arg(digits.y())
                                .arg(digits.width())
                                .arg(digits.height())));
        // As wide and as high as the whole count set in its font: nothing is cut off.
        const QFont font = StatusItemImage::titleFont(title, side);
        const QRectF whole = QFontMetricsF(font).tightBoundingRect(title);
        QVERIFY2(qAbs(digits.width() - whole.width()) <= 2 && qAbs(digits.height() - whole.height()) <= 2,
                 qPrintable(QStringLiteral("digits %1x%2, the whole count %3x%4")
                                .arg(digits.width())
                                .arg(digits.height())
                                .arg(whole.width())
                                .arg(whole.height())));
        // Set with the badge around it: at least a pixel and a half of red on either side.
        QVERIFY2(whole.width() <= side - 3, qPrintable(QString::number(whole.width())));
        // Large enough to read: a third of the square high up to four digits (five
        // fit whole only smaller, yet no less than a quarter of it), each digit at
        // least half as wide as high.
        QVERIFY(digits.height() >= (title.size() <= 4 ? side / 3 : side / 4));
        QVERIFY(digits.width() >= title.size() * digits.height() / 2);
    }

    void findsTheMessagingApplication_data() {
        QTest::addColumn<QByteArray>("mimeApps");
        QTest::addColumn<bool>("found");
        QTest::newRow("registered") << QByteArray(
                                           "[Default Applications]\nx-scheme-handler/sms=chat.desktop;\n")
                                    << true;
        QTest::newRow("first one missing: the next")
            << QByteArray("[Default Applications]\nx-scheme-handler/sms=gone.desktop;chat.desktop\n") << true;
        QTest::newRow("another scheme only")
            << QByteArray("[Default Applications]\nx-scheme-handler/mailto=chat.desktop\n") << false;
        QTest::newRow("in another group")
            << QByteArray("[Added Associations]\nx-scheme-handler/sms=chat.desktop\n") << false;
        QTest::newRow("a path is no desktop id")
            << QByteArray("[Default Applications]\nx-scheme-handler/sms=../applications/chat.desktop\n")
            << false;
        QTest::newRow("nothing registered") << QByteArray() << false;
    }
    void findsTheMessagingApplication() {
        QFETCH(QByteArray, mimeApps);
        QFETCH(bool, found);
        ScopedDesktop desktop;
        const QString iconPath = desktop.home.filePath("icons/chat.png");
        QDir().mkpath(QFileInfo(iconPath).path());
        QImage picture(32, 32, QImage::Format_ARGB32);
        picture.fill(Qt::green);
        QVERIFY(picture.save(iconPath));
        const QString desktopFile = desktop.home.filePath("usr/share/applications/chat.desktop");
        writeFile(desktopFile,
                  "[Desktop Entry]\nType=Application\nName=Chat\nIcon=" + iconPath.toUtf8() + "\n");
        writeFile(desktop.home.filePath(".config/mimeapps.list"), mimeApps);

        QtDesktopShell shell;
        const auto location = shell.urlForApplication(QStringLiteral("com.apple.MobileSMS"));
        QCOMPARE(location.has_value(), found);
        QVERIFY(!shell.urlForApplication(QStringLiteral("com.example.Unknown")));
        if (!found)
            return;
        QCOMPARE(*location, desktopFile);
        const QImage icon = shell.iconForFile(*location);
        QCOMPARE(icon.size(), QSize(32, 32));
        QCOMPARE(icon.pixelColor(5, 5), QColor(Qt::green));
    }

    void theMessageSymbolIsDrawn() {
        QtDesktopShell shell;
        const QImage symbol = shell.systemSymbolImage(QStringLiteral("message"), QStringLiteral("VELK"));
        QVERIFY(!symbol.isNull());
        QVERIFY(symbol.width() >= 24);
    }

    void closingTheWindowKeepsItAndItsContent() {
        AppFixture f;
        ConsoleCapture console;
        auto model = AppFixture::settledModel(console, FullDiskAccessStatus::denied,
                                              Contacts::AuthorizationStatus::authorized);
        QtDesktopShell shell;
        auto window = shell.makeWindow(QRect(100, 100, 600, 800), DesktopShell::WindowStyle{});
        window->setTitle(QStringLiteral("VELK"));
        window->setReleasedWhenClosed(false);
        window->setContentView(model.get());
        window->makeKeyAndOrderFront();
        ContentWindow* view = static_cast<QuickAppWindow*>(window.get())->view();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QCOMPARE(view->title(), QStringLiteral("VELK"));
        QCOMPARE(view->size(), QSize(600, 800));
        QCOMPARE(view->minimumSize(), view->maximumSize());
        QVERIFY(!(view->flags() & Qt::WindowMaximizeButtonHint));
        QQuickItem* content = view->rootObject();
        QVERIFY(content);

        // The close is turned into hiding: the window is not destroyed.
        view->close();
        QVERIFY(!view->isVisible());
        QVERIFY(view->handle());
        QCOMPARE(view->rootObject(), content);

        window->makeKeyAndOrderFront();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QCOMPARE(view->rootObject(), content);
    }

    // The main window only hides when closed, and is up when the user quits: each
    // way out still ends the event loop. (A QGuiApplication's quit() would ask the
    // window to close and give up when it stays; the application runs a
    // QApplication, whose quit() and exit() alike leave its Qt Quick windows alone.)
    void theWayOutEndsTheApplicationWithTheWindowShown_data() {
        QTest::addColumn<bool>("quitCommand");
        QTest::newRow("the Quit command") << true;
        QTest::newRow("the application's termination") << false;
    }
    void theWayOutEndsTheApplicationWithTheWindowShown() {
        QFETCH(bool, quitCommand);
        AppFixture f;
        ConsoleCapture console;
        auto model = AppFixture::settledModel(console, FullDiskAccessStatus::denied,
                                              Contacts::AuthorizationStatus::authorized);
        QtDesktopShell shell;
        auto window = shell.makeWindow(QRect(100, 100, 600, 800), DesktopShell::WindowStyle{});
        window->setReleasedWhenClosed(false);
        window->setContentView(model.get());
        window->makeKeyAndOrderFront();
        QVERIFY(QTest::qWaitForWindowExposed(static_cast<QuickAppWindow*>(window.get())->view()));

        const std::function<void()> terminate =
            quitCommand ? SettingsMenuState::terminateAction() : VELKApp::Environment::live().terminate;
        QTimer::singleShot(0, terminate);
        // A way out that leaves the loop running fails here instead of hanging.
        QTimer bound;
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        bound.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
    }

    // Ctrl+Q quits from each of VELK's windows, whatever they show.
    void ctrlQQuitsFromEveryWindow_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<FullDiskAccessStatus>("fullDiskAccess");
        QTest::newRow("the main window on the permission screen") << "main" << FullDiskAccessStatus::denied;
        QTest::newRow("the main window on the main content") << "main" << FullDiskAccessStatus::authorized;
        QTest::newRow("the popover") << "popover" << FullDiskAccessStatus::denied;
    }
    void ctrlQQuitsFromEveryWindow() {
        QFETCH(QString, window);
        QFETCH(FullDiskAccessStatus, fullDiskAccess);
        AppFixture f;
        f.fullDiskAccess = fullDiskAccess;
        ConsoleCapture console;
        int terminations = 0;
        VELKApp::Environment environment;
        environment.showAlert = [](const QString&, const QString&, const QString&) {};
        environment.terminate = [&terminations] { ++terminations; };
        environment.showAboutPanel = [] {};
        VELKApp app(std::make_unique<QtDesktopShell>(), environment);
        QTRY_VERIFY_WITH_TIMEOUT(console.lines().contains("AppDelegate setup complete"), 10000);

        ContentWindow* view = nullptr;
        if (window == "main") {
            view = static_cast<QuickAppWindow*>(app.appDelegate()->window())->view();
            QTRY_VERIFY_WITH_TIMEOUT(view->rootObject(), 10000);
            const bool permissionScreen = fullDiskAccess != FullDiskAccessStatus::authorized;
            QCOMPARE(built(view->rootObject(), "permissionsView"), permissionScreen);
        } else {
            view = static_cast<QuickPopover*>(app.appDelegate()->popover())->view();
            view->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(view));
        view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(view));

        QTest::keyClick(view, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(terminations, 1);
        view->hide();
    }

    void withoutATrayTheWindowOffersTheApplicationMenu() {
        // The offscreen platform has no tray: the item has no button.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        QMenu menu;
        QAction* about = menu.addAction(QStringLiteral("About VELK"));
        menu.addSeparator();
        QAction* reset = menu.addAction(QStringLiteral("Reset UserDefaults"));
        // The settings menu has a Quit of its own: the desktop's is not offered twice.
        menu.addSeparator();
        menu.addAction(QStringLiteral("Quit VELK"))->setMenuRole(QAction::QuitRole);
        {
            QtDesktopShell shell;
            shell.setApplicationMenu(&menu);
            QVERIFY(ApplicationCommands::shared().actions().isEmpty());
            auto item = shell.makeStatusItem();
            QVERIFY(!item->hasButton());
            QCOMPARE(ApplicationCommands::shared().actions(), menu.actions().first(3));
            QCOMPARE(ApplicationCommands::shared().actions().first(), about);
            QCOMPARE(ApplicationCommands::shared().actions().last(), reset);
        }
        // Gone with the desktop that offered them.
        QVERIFY(ApplicationCommands::shared().actions().isEmpty());
    }

    void closingTheWindowIsReported_data() {
        QTest::addColumn<bool>("releasedWhenClosed");
        QTest::newRow("kept") << false;
        QTest::newRow("released") << true;
    }
    void closingTheWindowIsReported() {
        QFETCH(bool, releasedWhenClosed);
        QtDesktopShell shell;
        auto window = shell.makeWindow(QRect(100, 100, 600, 800), DesktopShell::WindowStyle{});
        window->setReleasedWhenClosed(releasedWhenClosed);
        QSignalSpy closed(window.get(), &AppWindow::closed);
        window->makeKeyAndOrderFront();
        ContentWindow* view = static_cast<QuickAppWindow*>(window.get())->view();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        view->close();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!view->isVisible());
    }

    void thePopoverHostsItsOwnContentAndStaysHidden() {
        AppFixture f;
        ConsoleCapture console;
        auto model = AppFixture::settledModel(console, FullDiskAccessStatus::authorized,
                                              Contacts::AuthorizationStatus::authorized);
        QtDesktopShell shell;
        auto popover = shell.makePopover(QSize(400, 600), model.get());
        ContentWindow* view = static_cast<QuickPopover*>(popover.get())->view();
        QCOMPARE(view->size(), QSize(400, 600));
        QVERIFY(!view->isVisible());
        // Never shown, so it never fetches or tracks anything.
        QCoreApplication::processEvents();
        QVERIFY(console.lines().filter("· mixpanel").isEmpty());
        QCOMPARE(f.reader->calls, 0);

        // It holds no view models that would follow the window's fetches and store the
        // groups again: every new MessagesViewModel writes back the sort option at once.
        QVERIFY(!view->rootObject());
        QVERIFY(!DefaultsStore::standard().contains(QStringLiteral("sortOption")));

        // Shown, it hosts its own ContentView on the shared model.
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QVERIFY(view->rootObject());
        QCOMPARE(view->rootObject()->property("model").value<QObject*>(), model.get());
        view->hide();
    }
};

int main(int argc, char** argv) {
    TestSupport::prepareTestProcess();
    // The application menu is made of widgets, as in the application.
    QApplication application(argc, argv);
    DesktopShellTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_desktopshell.moc"
