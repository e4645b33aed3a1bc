// Shows one of the kit's screens in a window of its own, with live services, for
// looking at it while working on it; optionally saves a picture of the window.
//
//     velk-preview fulldiskaccess [--size 520x600] [--grab shot.png [--after 3500]]

#include "fulldiskaccessmodel.h"
#include "theme.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(ZULKit_UIPlugin)
Q_IMPORT_QML_PLUGIN(ZULKit_AssetsPlugin)
Q_IMPORT_QML_PLUGIN(ZULKit_FullDiskAccessPlugin)

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows one of the kit's screens."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("screen"),
                                 QStringLiteral("The screen to show: fulldiskaccess."));
    parser.addOption({QStringLiteral("size"), QStringLiteral("Window size."), QStringLiteral("WxH"),
                      QStringLiteral("520x600")});
    parser.addOption({QStringLiteral("grab"), QStringLiteral("Save a picture of the window and quit."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("after"), QStringLiteral("Milliseconds to wait before the picture."),
                      QStringLiteral("ms"), QStringLiteral("3500")});
    parser.process(app);

    if (parser.positionalArguments() != QStringList{QStringLiteral("fulldiskaccess")})
        parser.showHelp(1);

    const QStringList size = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
    const QSize windowSize(size.value(0).toInt(), size.value(1).toInt());

    FullDiskAccessModel model([](FullDiskAccessStatus status) {
        std::printf("fullDiskAccess: %s\n", qPrintable(toQString(status)));
        std::fflush(stdout);
    });

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral(":/"));
    view.setColor(Theme::windowBackground());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(&model)}});
    view.setSource(QUrl(QStringLiteral("qrc:/ZULKit/FullDiskAccess/FullDiskAccessView.qml")));
    if (view.status() != QQuickView::Ready)
        return 1;
    view.resize(windowSize.isValid() ? windowSize : QSize(520, 600));
    view.setTitle(QStringLiteral("Full Disk Access"));
    view.show();

    if (parser.isSet(QStringLiteral("grab"))) {
        const QString file = parser.value(QStringLiteral("grab"));
        QTimer::singleShot(parser.value(QStringLiteral("after")).toInt(), &app, [&view, &app, file] {
            const bool saved = view.grabWindow().save(file);
            app.exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
