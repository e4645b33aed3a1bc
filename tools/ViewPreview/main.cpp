// Shows one of the screens in a window of its own, for looking at it while
// working on it; optionally saves a picture of the window.
//
//     velk-preview fulldiskaccess [--size 520x600] [--grab shot.png [--after 3500]]
//     velk-preview hive [--size 520x560] [--grab hive.png [--after 3500]]
//     velk-preview listtab [--open-first] [--size 520x820] [--grab shot.png [--after 3500]]
//     velk-preview permissions [--size 600x800] [--grab permissions.png [--after 3500]]
//
// fulldiskaccess runs with the live services; hive with made-up ones: a dozen
// senders in a temporary address book (some with photos) and a Messages reader
// that answers with their waiting messages. Links are printed, not opened.
// listtab: three people with waiting messages and drafts that come at once.
// permissions shows both cards whatever the grants of this machine.

#include "aiassistedreplyviewstate.h"
#include "appmodel.h"
#include "chatviewmodel.h"
#include "chatviewstate.h"
#include "dependencies.h"
#include "fulldiskaccessmodel.h"
#include "hivefixtures.h"
#include "listtabpreview.h"
#include "messagesviewmodel.h"
#include "theme.h"
#include "workspace.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(ZULKit_UIPlugin)
Q_IMPORT_QML_PLUGIN(ZULKit_AssetsPlugin)
Q_IMPORT_QML_PLUGIN(ZULKit_FullDiskAccessPlugin)
Q_IMPORT_QML_PLUGIN(VELK_HivePlugin)
Q_IMPORT_QML_PLUGIN(VELK_HomePlugin)
Q_IMPORT_QML_PLUGIN(VELK_ReplyAssistant_ChatPlugin)
Q_IMPORT_QML_PLUGIN(VELK_MessagesPlugin)

namespace {

// A dozen senders; every other one has a photo.
QList<HiveFixtures::Person> hivePeople() {
    static const char* const names[][2] = {{"Maya", "Okafor"},   {"Liam", "Chen"},   {"Sofia", "Rossi"},
                                           {"Noah", "Berg"},     {"Ines", "Duarte"}, {"Theo", "Walsh"},
                                           {"Ava", "Lindqvist"}, {"Omar", "Haddad"}, {"Nina", "Petrov"},
                                           {"Jonas", "Meyer"},   {"Priya", "Nair"},  {"Leo", "Martin"}};
    QList<HiveFixtures::Person> people;
    int i = 0;
    for (const auto& name : names) {
        people.append({QString::fromLatin1(name[0]), QString::fromLatin1(name[1]),
                       QStringLiteral("+1555555%1").arg(100 + i, 4, 10, QLatin1Char('0')),
                       i % 2 == 0 ? std::optional(HiveFixtures::portrait(i)) : std::nullopt});
        ++i;
    }
    return people;
}

QList<Message> hiveMessages(const QList<HiveFixtures::Person>& people) {
    static const int counts[] = {3, 1, 7, 2, 1, 4, 12, 1, 2, 5, 1, 3};
    QList<Message> messages;
    std::int64_t id = 1;
    for (int i = 0; i < people.size(); ++i) {
        for (int j = 0; j < counts[i % 12]; ++j, ++id)
            messages.append(GroupingFixtures::message(id, people.at(i).phone, 700000000.0 + double(id) * 60));
    }
    return messages;
}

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
    parser.setApplicationDescription(QStringLiteral("Shows one of the screens."));
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("screen"),
        QStringLiteral("The screen to show: fulldiskaccess, hive, listtab, permissions."));
    parser.addOption({QStringLiteral("size"), QStringLiteral("Window size."), QStringLiteral("WxH")});
    parser.addOption({QStringLiteral("grab"), QStringLiteral("Save a picture of the window and quit."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("after"), QStringLiteral("Milliseconds to wait before the picture."),
                      QStringLiteral("ms"), QStringLiteral("3500")});
    parser.addOption({QStringLiteral("open-first"),
                      QStringLiteral("listtab: open the first row's reply panel after a second.")});
    parser.process(app);

    const QString screen = parser.positionalArguments().value(0);
    if (parser.positionalArguments().size() != 1 ||
        !QStringList{QStringLiteral("fulldiskaccess"), QStringLiteral("hive"), QStringLiteral("listtab"),
                     QStringLiteral("permissions")}
             .contains(screen))
        parser.showHelp(1);

    const QStringList size = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
    QSize windowSize(size.value(0).toInt(), size.value(1).toInt());

    // Made before the view, so they outlive it.
    std::unique_ptr<FullDiskAccessModel> fullDiskAccess;
    std::optional<Dependencies::Override<WorkspaceKey>> workspace;
    std::unique_ptr<HiveFixtures::HiveWorld> hive;
    std::unique_ptr<AppModel> appModel;
    std::unique_ptr<ListTabPreview> listTabServices;
    std::unique_ptr<MessagesViewModel> messages;

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral(":/"));
    view.setColor(Theme::windowBackground());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    if (screen == QStringLiteral("fulldiskaccess")) {
        fullDiskAccess = std::make_unique<FullDiskAccessModel>([](FullDiskAccessStatus status) {
            std::printf("fullDiskAccess: %s\n", qPrintable(toQString(status)));
            std::fflush(stdout);
        });
        view.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(fullDiskAccess.get())}});
        view.setSource(QUrl(QStringLiteral("qrc:/ZULKit/FullDiskAccess/FullDiskAccessView.qml")));
        view.setTitle(QStringLiteral("Full Disk Access"));
        if (windowSize.isEmpty())
            windowSize = QSize(520, 600);
    } else if (screen == QStringLiteral("listtab")) {
        listTabServices = std::make_unique<ListTabPreview>();
        messages = std::make_unique<MessagesViewModel>();
        messages->loadMessageGroups();
        view.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(messages.get())}});
        view.setSource(QUrl(QStringLiteral("qrc:/VELK/Messages/MessagesView.qml")));
        view.setTitle(QStringLiteral("Messages"));
        // Away from where a virtual display keeps its pointer, which would hover a row.
        view.setPosition(0, 0);
        if (windowSize.isEmpty())
            windowSize = QSize(520, 820);
    } else if (screen == QStringLiteral("permissions")) {
        workspace.emplace(std::make_shared<RecordingWorkspace>());
        appModel = std::make_unique<AppModel>();
        // Both cards, whatever the start-up check finds here.
        QObject::connect(appModel.get(), &AppModel::contactsAccessChanged, appModel.get(), [&appModel] {
            if (appModel->contactsAccess() == Contacts::AuthorizationStatus::authorized)
                appModel->setContactsAccess(Contacts::AuthorizationStatus::notDetermined);
        });
        QObject::connect(appModel.get(), &AppModel::fullDiskAccessChanged, appModel.get(), [&appModel] {
            if (appModel->fullDiskAccess() == FullDiskAccessStatus::authorized)
                appModel->setFullDiskAccess(FullDiskAccessStatus::notDetermined);
        });
        view.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject*>(appModel.get())}});
        view.setSource(QUrl(QStringLiteral("qrc:/VELK/Home/PermissionsView.qml")));
        view.setTitle(QStringLiteral("Permissions"));
        if (windowSize.isEmpty())
            windowSize = QSize(600, 800);
    } else {
        // The settings of the made-up world stay in its temporary home.
        qunsetenv("XDG_CONFIG_HOME");
        workspace.emplace(std::make_shared<RecordingWorkspace>());
        const QList<HiveFixtures::Person> people = hivePeople();
        hive = std::make_unique<HiveFixtures::HiveWorld>(people);
        hive->answer(hiveMessages(people));
        view.setInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(&hive->viewModel())}});
        view.setSource(QUrl(QStringLiteral("qrc:/VELK/Hive/HiveView.qml")));
        view.setTitle(QStringLiteral("Hive"));
        if (windowSize.isEmpty())
            windowSize = QSize(520, 560);
    }
    if (view.status() != QQuickView::Ready)
        return 1;
    view.resize(windowSize);
    view.show();
    if (screen == QStringLiteral("listtab") && parser.isSet(QStringLiteral("open-first")))
        QTimer::singleShot(1000, &view, [&view] { openFirstRow(view); });

    if (parser.isSet(QStringLiteral("grab"))) {
        const QString file = parser.value(QStringLiteral("grab"));
        QTimer::singleShot(parser.value(QStringLiteral("after")).toInt(), &app, [&view, &app, file] {
            const bool saved = view.grabWindow().save(file);
            app.exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
