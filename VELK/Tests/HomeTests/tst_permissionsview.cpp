/*
 * Checks the home permissions view and the PermissionRequest helpers behind its cards. The
 * data-driven test ties each Permission to its symbol, button title and settings pane address,
 * then checks that opening settings records one URL on the workspace. Another test captures the
 * console while the workspace refuses to open URLs. The view tests load PermissionsView.qml over a
 * settled AppModel through ViewHarness. Every test reads the opened URLs from the workspace
 * registered under WorkspaceKey and compares the count before and after its step, since earlier
 * steps may already have recorded URLs there.
 */
#include "appfixture.h"
#include "appmodel.h"
#include "icons.h"
#include "permissionrequest.h"
#include "viewharness.h"
#include "workspace.h"

#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

// Statically linked QML modules are imported here so that the Home module, and the modules it
// uses, resolve inside the test binary.
Q_IMPORT_QML_PLUGIN(ZULKit_UIPlugin)
Q_IMPORT_QML_PLUGIN(VELK_HivePlugin)
Q_IMPORT_QML_PLUGIN(VELK_ReplyAssistant_ChatPlugin)
Q_IMPORT_QML_PLUGIN(VELK_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(VELK_HomePlugin)

using Contacts::AuthorizationStatus;
using Permission = PermissionRequest::Permission;

namespace {

const QUrl permissionsView(QStringLiteral("qrc:/VELK/Home/PermissionsView.qml"));

// Treats whatever is registered under WorkspaceKey as a RecordingWorkspace. That gives the tests
// its switch for accepting or refusing URLs and its list of opened URLs.
RecordingWorkspace& workspace() {
    return static_cast<RecordingWorkspace&>(*Dependencies::get<WorkspaceKey>());
}

} // namespace

class PermissionsViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row is one permission card: its symbol, its button title and the address of the
    // settings pane it opens.
    void cards_data() {
        QTest::addColumn<Permission>("permission");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("address");
        QTest::newRow("contacts")
            << Permission::Contacts << "person.crop.circle.badge.exclamationmark"
            << "Request Contacts Permission"
            << "x-apple.systempreferences:com.apple.preference.security?Privacy_Contacts";
        QTest::newRow("full disk access")
            << Permission::FullDiskAccess << "exclamationmark.triangle"
            << "Request Full Disk Access"
            << "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";
    }
    void cards() {
        QFETCH(Permission, permission);
        QFETCH(QString, symbol);
        QFETCH(QString, title);
        QFETCH(QString, address);
        QCOMPARE(PermissionRequest::symbolName(permission), symbol);
        QCOMPARE(PermissionRequest::buttonTitle(permission), title);
        QCOMPARE(PermissionRequest::settingsPane(permission).address, address);
        // The symbol name must map to an icon source, or the card would show no symbol.
        QVERIFY(!Icons::source(symbol).isEmpty());

        // The workspace must accept, or openSettings prints a failure instead of recording the
        // URL.
        workspace().setAccepts(true);
        const qsizetype opened = workspace().openedURLs().size();
        PermissionRequest request;
        request.setPermission(permission);
        request.openSettings();
        // One call to openSettings opens exactly one URL, and that URL is the pane address from
        // settingsPane.
        QCOMPARE(workspace().openedURLs().size(), opened + 1);
        QCOMPARE(workspace().openedURLs().last().toString(), address);
    }

    void failuresArePrinted() {
        ConsoleCapture console;
        workspace().setAccepts(false);
        // With the workspace refusing, each open prints one line naming its pane and the reason it
        // could not be opened.
        PermissionRequest::openContactsSettings();
        PermissionRequest::openFullDiskAccessSettings();
        // An address that cannot become a URL prints the second field of its pane and nothing
        // else. The third field never appears in the expected output.
        PermissionRequest::openPrivacySettings(
            {QStringLiteral("not a url"),
             QStringLiteral("Failed to create URL for Contacts privacy settings"), QStringLiteral("unused")});
        // Acceptance is restored before the comparison, so a failing QCOMPARE, which returns at
        // once, does not leave the workspace refusing.
        workspace().setAccepts(true);
        QCOMPARE(
            console.lines(),
            (QStringList{"Failed to open Contacts privacy settings: No application is set to open "
                         "x-apple.systempreferences links.",
                         "Failed to open Full Disk Access privacy settings: No application is set to open "
                         "x-apple.systempreferences links.",
                         "Failed to create URL for Contacts privacy settings"}));
    }

    void theButtonOpensThePaneAndTheCardStays() {
        AppFixture f;
        ConsoleCapture console;
        // Both permissions are denied, so the view keeps its cards and the contacts request
        // button.
        auto model =
            AppFixture::settledModel(console, FullDiskAccessStatus::denied, AuthorizationStatus::denied);
        ViewHarness harness;
        QVERIFY(harness.load(permissionsView, {{"model", QVariant::fromValue<QObject*>(model.get())}},
                             {600, 800}));
        QCOMPARE(harness.find<QQuickItem>("title")->property("text").toString(),
                 QStringLiteral("Enable permissions"));
        QCOMPARE(harness.find<QQuickItem>("subtitle")->property("text").toString(),
                 QStringLiteral("VELK works with access to the following permissions"));

        QQuickItem* card = harness.find("contactsCard");
        auto* button = card->findChild<QQuickItem*>(QStringLiteral("requestButton"));
        QVERIFY(button);
        QCOMPARE(button->property("text").toString(), QStringLiteral("Request Contacts Permission"));
        const qsizetype opened = workspace().openedURLs().size();
        // The click opens the contacts privacy pane but changes no authorization status, so the
        // card is still visible afterwards.
        harness.click(button);
        QCOMPARE(workspace().openedURLs().size(), opened + 1);
        QCOMPARE(workspace().openedURLs().last().query(), QStringLiteral("Privacy_Contacts"));
        QVERIFY(card->isVisible());
    }

    void showingItReDerivesTheGate() {
        AppFixture f;
        ConsoleCapture console;
        auto model = AppFixture::settledModel(console, FullDiskAccessStatus::authorized,
                                              AuthorizationStatus::authorized);
        // The spy is attached before loading, so it counts the appStateChanged that showing the
        // view causes. With both permissions authorized, the state is re-derived once, comes out
        // authorized, and hides both cards.
        QSignalSpy gate(model.get(), &AppModel::appStateChanged);
        ViewHarness harness;
        QVERIFY(harness.load(permissionsView, {{"model", QVariant::fromValue<QObject*>(model.get())}},
                             {600, 800}));
        QCOMPARE(gate.size(), 1);
        QCOMPARE(model->appState(), AppModel::AppState::authorized);
        QVERIFY(!harness.find<QQuickItem>("contactsCard")->isVisible());
        QVERIFY(!harness.find<QQuickItem>("fullDiskAccessCard")->isVisible());
    }
};

VELK_GUI_TEST_MAIN(PermissionsViewTest)
#include "tst_permissionsview.moc"
