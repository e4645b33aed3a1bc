// Shows one of the screens in a window of its own, for looking at it while
// working on it; optionally saves a picture of the window.
//
//     velk-preview fulldiskaccess [--size 520x600] [--grab shot.png [--after 3500]]
//     velk-preview listtab [--open-first] [--size 520x820] [--grab shot.png [--after 3500]]
//
// fulldiskaccess runs with live services; listtab with stand-ins: three people
// with waiting messages and drafts that come at once.

#include "aiassistedreplyviewstate.h"
#include "chatviewmodel.h"
#include "chatviewstate.h"
#include "fulldiskaccessmodel.h"
#include "listtabpreview.h"
#include "messagesviewmodel.h"
#include "theme.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(ZULKit_UIPlugin)
Q_IMPORT_QML_PLUGIN(ZULKit_AssetsPlugin)
Q_IMPORT_QML_PLUGIN(ZULKit_FullDiskAccessPlugin)
Q_IMPORT_QML_PLUGIN(VELK_ReplyAssistant_ChatPlugin)
Q_IMPORT_QML_PLUGIN(VELK_MessagesPlugin)

namespace {

// Every object of that type under the item, through the item tree (the rows
// of a list have no QObject parent).
template <typename T> QList<T*> objectsUnder(QQuickItem* item) {
    QList<T*> found = item->findChildren<T*>(Qt::FindDirectChildrenOnly);
    for (QQuickItem* child : item->childItems())
        found += objectsUnder<T>(child);
    return found;
}

// Opens the first row's reply panel and points at its first option, the way a
// user would with the pointer.
void openFirstRow(QQuickView& view) {
    const QList<ChatViewState*> lists = objectsUnder<ChatViewState>(view.rootObject());
    if (lists.isEmpty() || lists.first()->viewModel()->messageGroups().isEmpty())
        return;
    ChatViewModel* model = lists.first()->viewModel();
    model->setVisibleMessageId(model->messageGroups().first().id);
    for (AIAssistedReplyViewState* row : objectsUnder<AIAssistedReplyViewState>(view.rootObject())) {
        if (row->isVisible())
            row->hoverOption(true, 0);
    }
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows one of the kit's screens."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("screen"),
                                 QStringLiteral("The screen to show: fulldiskaccess or listtab."));
    parser.addOption({QStringLiteral("size"), QStringLiteral("Window size."), QStringLiteral("WxH"),
                      QStringLiteral("520x600")});
    parser.addOption({QStringLiteral("grab"), QStringLiteral("Save a picture of the window and quit."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("after"), QStringLiteral("Milliseconds to wait before the picture."),
                      QStringLiteral("ms"), QStringLiteral("3500")});
    parser.addOption({QStringLiteral("open-first"),
                      QStringLiteral("listtab: open the first row's reply panel after a second.")});
    parser.process(app);

    const QStringList screens{QStringLiteral("fulldiskaccess"), QStringLiteral("listtab")};
    if (parser.positionalArguments().size() != 1 || !screens.contains(parser.positionalArguments().first()))
        parser.showHelp(1);

    const QStringList size = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
    const QSize windowSize(size.value(0).toInt(), size.value(1).toInt());

    if (parser.positionalArguments().first() == QStringLiteral("listtab")) {
        const ListTabPreview services;
        MessagesViewModel model;
        model.loadMessageGroups();
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral(":/"));
        view.setColor(Theme::windowBackground());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(&model)}});
        view.setSource(QUrl(QStringLiteral("qrc:/VELK/Messages/MessagesView.qml")));
        if (view.status() != QQuickView::Ready)
            return 1;
        view.resize(windowSize.isValid() ? windowSize : QSize(520, 820));
        view.setTitle(QStringLiteral("Messages"));
        // Away from where a virtual display keeps its pointer, which would hover a row.
        view.setPosition(0, 0);
        view.show();
        if (parser.isSet(QStringLiteral("open-first")))
            QTimer::singleShot(1000, &view, [&view] { openFirstRow(view); });
        if (parser.isSet(QStringLiteral("grab"))) {
            const QString file = parser.value(QStringLiteral("grab"));
            QTimer::singleShot(parser.value(QStringLiteral("after")).toInt(), &app,
                               [&view, &app, file] { app.exit(view.grabWindow().save(file) ? 0 : 1); });
        }
        return app.exec();
    }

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
