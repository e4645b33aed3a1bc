// VELK: answers the messages still waiting for an answer.

#include "assetbundle.h"
#include "qtdesktopshell.h"
#include "velkapp.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(ZULKit_UIPlugin)
Q_IMPORT_QML_PLUGIN(ZULKit_AssetsPlugin)
Q_IMPORT_QML_PLUGIN(VELK_HivePlugin)
Q_IMPORT_QML_PLUGIN(VELK_ReplyAssistant_ChatPlugin)
Q_IMPORT_QML_PLUGIN(VELK_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(VELK_HomePlugin)

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VELK"));
    QApplication::setApplicationVersion(QStringLiteral(VELK_VERSION));
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(AssetBundle::image(QStringLiteral("appicon")))));
    // The application lives in the tray: closing its window only hides it.
    QApplication::setQuitOnLastWindowClosed(false);

    VELKApp app(std::make_unique<QtDesktopShell>(), VELKApp::Environment::live());
    const int code = QApplication::exec();
    VELKApp::endNowIfWorkRuns(code);
    return code;
}
