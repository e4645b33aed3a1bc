// Starts VELK offscreen on a home folder and reports, after a window of time, what
// the launch cost: the lists published, the unanswered queries run, the process's
// CPU time and peak memory, and the longest stall of the main thread; beside it the
// bare unanswered query on the same database, run alone in its own process.
//
//     velk-launch-bench <home> [--seconds 30] [--query-runs 3] [--keep-settings] [--log FILE]
//     velk-launch-bench <home> --hive [--seconds 30] [--hive-zoom NOTCHES] [--keep-settings] [--log FILE]
//
// With --hive the window starts when the main window, once the first list of waiting
// senders is out, is switched to the "Hive" tab: what building and showing the hive
// costs (CPU, peak memory, main-thread stalls, bubbles built); --hive-zoom then zooms
// the hive out a notch at a time and goes back to the Messages tab.
//
// The home is one the demo-home tool writes (velk-demo-home <home> --messages 400000).
// Its settings (<home>/.config/VELK/VELK.conf) are removed first, as at a first launch,
// unless --keep-settings asks for a launch on what the last run left there.
//
// The figures come from two child processes of this program, so that neither's
// memory or CPU time counts in the other's.

#include "barequery.h"
#include "contentviewstate.h"
#include "hivezoomprobe.h"
#include "inputprobe.h"
#include "launchprobe.h"
#include "messagegroupsfetcher.h"
#include "probesupport.h"
#include "qtdesktopshell.h"
#include "restprobe.h"
#include "velkapp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

Q_IMPORT_QML_PLUGIN(ZULKit_UIPlugin)
Q_IMPORT_QML_PLUGIN(ZULKit_AssetsPlugin)
Q_IMPORT_QML_PLUGIN(VELK_HivePlugin)
Q_IMPORT_QML_PLUGIN(VELK_ReplyAssistant_ChatPlugin)
Q_IMPORT_QML_PLUGIN(VELK_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(VELK_HomePlugin)

namespace {

// Lines the children write for the parent; everything else they print is the application's.
constexpr const char* kReportPrefix = "@velk-launch-bench ";

void reportLine(const QString& key, const QString& value) {
    std::printf("%s%s=%s\n", kReportPrefix, qPrintable(key), qPrintable(value));
    std::fflush(stdout);
}

QString number(double value, int decimals = 3) {
    return QString::number(value, 'f', decimals);
}

// ---- Children ------------------------------------------------------------------

int runBareQuery(const QString& database) {
    try {
        const BareQuery::Run run = BareQuery::run(database);
        reportLine(QStringLiteral("wall"), number(run.wallSeconds));
        reportLine(QStringLiteral("cpu"), number(run.cpuSeconds));
        reportLine(QStringLiteral("rows"), QString::number(run.rows));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velk-launch-bench: %s\n", error.what());
        return 1;
    }
    return 0;
}

// What VELK's own main() sets on the application before the app object is made.
void setUpAsVELK() {
    QApplication::setApplicationName(QStringLiteral("VELK"));
    QApplication::setApplicationVersion(QStringLiteral(VELK_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
}

int runLaunch(int argc, char** argv, int seconds) {
    QApplication application(argc, argv);
    setUpAsVELK();

    LaunchProbe probe;
    probe.countQueries();
    VELKApp app(std::make_unique<QtDesktopShell>(), VELKApp::Environment::live());
    probe.watch(Dependencies::get<MessageGroupsFetcherDependency>());
    std::optional<RestProbe> rest;
    if (const std::optional<RestProbe::Settings> settings = RestProbe::requested()) {
        rest.emplace(*settings, reportLine);
        rest->watch(Dependencies::get<MessageGroupsFetcherDependency>());
    }
    std::optional<InputProbe> input;
    if (const std::optional<InputProbe::Settings> settings = InputProbe::requested()) {
        input.emplace(*settings, reportLine);
        input->watch(Dependencies::get<MessageGroupsFetcherDependency>());
    }

    // From a thread of its own, so that the window ends on time even while the main
    // thread is stalled.
    std::thread reporter([&probe, &input, seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const LaunchProbe::Report report = probe.report();
        reportLine(QStringLiteral("seconds"), number(report.seconds));
        QStringList published;
        for (const LaunchProbe::Published& list : report.published)
            published.append(number(list.seconds, 2) + QLatin1Char(':') + QString::number(list.groups));
        reportLine(QStringLiteral("published"), published.join(QLatin1Char(' ')));
        QStringList queries;
        for (const LaunchProbe::Query& query : report.queries)
            queries.append(
                number(query.startSeconds, 2) + QLatin1Char('+') +
                (query.wallSeconds < 0 ? QStringLiteral("running") : number(query.wallSeconds, 2)) +
                (query.failed ? QStringLiteral("!") : QString()));
        reportLine(QStringLiteral("queries"), queries.join(QLatin1Char(' ')));
        reportLine(QStringLiteral("user"), number(report.userSeconds));
        reportLine(QStringLiteral("system"), number(report.systemSeconds));
        reportLine(QStringLiteral("mainThread"), number(report.mainThreadSeconds));
        reportLine(QStringLiteral("peakRSS"), number(report.peakResidentMegabytes, 1));
        reportLine(QStringLiteral("longestStall"), number(report.longestStallSeconds));
        reportLine(QStringLiteral("stalls"), QString::number(report.stallsOver100ms));
        reportLine(QStringLiteral("stalled"), number(report.stalledSeconds));
        if (input)
            input->reportFigures();
        // The figures are out; what is left of the process is not measured, and a
        // fetch still under way must not hold the run up.
        std::_Exit(0);
    });
    reporter.detach();
    return QApplication::exec();
}

// ---- Parent --------------------------------------------------------------------

using Figures = QHash<QString, QString>;

// Runs this program again in one of the child modes; its report lines.
Figures runChild(const QStringList& arguments, const QProcessEnvironment& environment, int timeoutSeconds,
                 const QString& logFile) {
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForStarted(10000)) {
        std::fprintf(stderr, "velk-launch-bench: cannot start a child: %s\n",
                     qPrintable(child.errorString()));
        std::exit(1);
    }
    if (!child.waitForFinished(timeoutSeconds * 1000)) {
        child.kill();
        child.waitForFinished(5000);
        std::fprintf(stderr, "velk-launch-bench: a child did not finish within %d s\n", timeoutSeconds);
        std::exit(1);
    }
    const QByteArray output = child.readAllStandardOutput();
    const QByteArray errors = child.readAllStandardError();
    if (!logFile.isEmpty()) {
        QFile log(logFile);
        if (log.open(QIODevice::Append)) {
            log.write("==== " + arguments.join(QLatin1Char(' ')).toUtf8() + "\n" + output + errors);
        }
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "velk-launch-bench: a child failed (%d):\n%s", child.exitCode(),
                     errors.constData());
        std::exit(1);
    }
    Figures figures;
    for (const QByteArray& line : output.split('\n')) {
        if (!line.startsWith(kReportPrefix))
            continue;
        const QString pair = QString::fromUtf8(line.mid(qsizetype(std::strlen(kReportPrefix))));
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        figures.insert(pair.left(equals), pair.mid(equals + 1));
    }
    return figures;
}

// The application's environment: everything it reads and writes stays inside the
// home, offscreen unless the tool was started on another platform. Without
// keepSettings the launch starts from fresh settings.
QProcessEnvironment launchEnvironment(const QString& home, bool keepSettings) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.remove(QStringLiteral("VELK_CONTACTS_DIR"));
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!keepSettings)
        QFile::remove(home + QStringLiteral("/.config/VELK/VELK.conf"));
    return environment;
}

// The home's database, empty (and said) when the home has none; a fresh log file.
QString prepareRun(const QString& home, const QString& logFile) {
    const QString database = QDir(home).filePath(QStringLiteral("Library/Messages/chat.db"));
    if (!QFileInfo::exists(database)) {
        std::fprintf(stderr, "velk-launch-bench: no %s\n", qPrintable(database));
        return {};
    }
    if (!logFile.isEmpty())
        QFile::remove(logFile);
    return database;
}

int runParent(const QString& home, int seconds, int queryRuns, bool keepSettings, const QString& logFile) {
    const QString database = prepareRun(home, logFile);
    if (database.isEmpty())
        return 1;
    QTextStream out(stdout);

    // The bare query first, which also brings the file into the page cache for the launch.
    QList<double> walls, cpus;
    QString rows;
    for (int i = 0; i < queryRuns; ++i) {
        const Figures bare = runChild({QStringLiteral("--bare-query"), database},
                                      QProcessEnvironment::systemEnvironment(), 600, logFile);
        walls.append(bare.value(QStringLiteral("wall")).toDouble());
        cpus.append(bare.value(QStringLiteral("cpu")).toDouble());
        rows = bare.value(QStringLiteral("rows"));
    }
    const double queryCpu = ProbeSupport::median(cpus);

    const QProcessEnvironment environment = launchEnvironment(home, keepSettings);

    const Figures launch =
        runChild({QStringLiteral("--launch"), QString::number(seconds)}, environment, seconds + 120, logFile);
    const double user = launch.value(QStringLiteral("user")).toDouble();
    const double system = launch.value(QStringLiteral("system")).toDouble();
    const QStringList published =
        launch.value(QStringLiteral("published")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList queries =
        launch.value(QStringLiteral("queries")).split(QLatin1Char(' '), Qt::SkipEmptyParts);

    out << "home                      " << home << " (chat.db " << QFileInfo(database).size() / (1024 * 1024)
        << " MB)\n"
        << "bare unanswered query     " << number(ProbeSupport::median(walls), 2) << " s wall, "
        << number(queryCpu, 2) << " s CPU (median of " << queryRuns << "), " << rows << " rows\n"
        << "launch window             " << number(launch.value(QStringLiteral("seconds")).toDouble(), 1)
        << " s, " << environment.value(QStringLiteral("QT_QPA_PLATFORM"))
        << (keepSettings ? ", settings of the last run" : ", fresh settings") << '\n'
        << "lists published           " << published.size() << "   (s:groups) "
        << published.join(QLatin1Char(' ')) << '\n'
        << "unanswered queries run    " << queries.size() << "   (start+wall s) "
        << queries.join(QLatin1Char(' ')) << '\n'
        << "CPU                       " << number(user + system, 2) << " s (user " << number(user, 2)
        << ", system " << number(system, 2) << ", main thread "
        << number(launch.value(QStringLiteral("mainThread")).toDouble(), 2) << "); "
        << (queryCpu > 0 ? number((user + system) / queryCpu, 1) : QStringLiteral("-"))
        << " times the bare query\n"
        << "peak RSS                  " << launch.value(QStringLiteral("peakRSS")) << " MB\n"
        << "longest main-thread stall "
        << number(launch.value(QStringLiteral("longestStall")).toDouble() * 1000, 0) << " ms; "
        << launch.value(QStringLiteral("stalls")) << " stalls over 100 ms, "
        << number(launch.value(QStringLiteral("stalled")).toDouble(), 2) << " s in all\n";
    RestProbe::print(launch, out);
    InputProbe::print(launch, out);
    return 0;
}

// ---- The hive tab --------------------------------------------------------------

// Every item of the visible windows.
QList<QQuickItem*> visibleItems() {
    QList<QQuickItem*> result;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick || !quick->isVisible())
            continue;
        result.append(quick->contentItem());
    }
    // Each item's children after it.
    for (qsizetype i = 0; i < result.size(); ++i)
        result.append(result.at(i)->childItems());
    return result;
}

// The state of the main window's content once it shows the two tabs; none before.
ContentViewState* mainContentState() {
    for (QQuickItem* item : visibleItems()) {
        for (ContentViewState* state :
             item->findChildren<ContentViewState*>(QString(), Qt::FindDirectChildrenOnly))
            if (!state->mainContent().isEmpty())
                return state;
    }
    return nullptr;
}

// The hive's bubbles that exist, shown or not.
int bubblesBuilt() {
    const QList<QQuickItem*> items = visibleItems();
    return int(std::count_if(items.begin(), items.end(), [](const QQuickItem* item) {
        return item->objectName() == QLatin1String("contactCell");
    }));
}

// What the main thread hands the reporting thread at the switch and after it.
struct HiveSwitch {
    std::mutex mutex;
    std::condition_variable switched;
    bool done = false;
    QString failure;
    double atSeconds = 0;     // since the launch
    double buildSeconds = -1; // the switch itself, until the tab is built
    std::chrono::steady_clock::time_point start;
    double cpuBefore = 0;
    double mainThreadBefore = 0;
    std::unique_ptr<LaunchProbe> probe; // started at the switch
    QStringList published;              // seconds after the switch : groups
    int bubbles = 0;                    // the last count taken
    int mostBubbles = 0;
};

int runHiveLaunch(int argc, char** argv, int seconds) {
    QApplication application(argc, argv);
    setUpAsVELK();

    QElapsedTimer clock;
    clock.start();
    LaunchProbe launchProbe;
    launchProbe.countQueries();
    VELKApp app(std::make_unique<QtDesktopShell>(), VELKApp::Environment::live());
    MessageGroupsFetcher* fetcher = Dependencies::get<MessageGroupsFetcherDependency>();

    HiveSwitch hive;
    std::optional<HiveZoomProbe> zoom;
    if (const std::optional<HiveZoomProbe::Settings> settings = HiveZoomProbe::requested())
        zoom.emplace(*settings, reportLine, [] {
            if (ContentViewState* state = mainContentState())
                state->selectMessages();
        });
    QTimer countBubbles;
    const auto takeCount = [&hive] {
        const int count = bubblesBuilt();
        std::lock_guard lock(hive.mutex);
        hive.bubbles = count;
        hive.mostBubbles = std::max(hive.mostBubbles, count);
    };
    QObject::connect(&countBubbles, &QTimer::timeout, takeCount);
    const auto switchToHive = [&] {
        ContentViewState* state = mainContentState();
        {
            std::lock_guard lock(hive.mutex);
            hive.done = true;
            if (!state) {
                hive.failure = QStringLiteral("the main window does not show the two tabs");
            } else {
                const LaunchProbe::Report before = launchProbe.report();
                hive.start = std::chrono::steady_clock::now();
                hive.atSeconds = clock.nsecsElapsed() / 1e9;
                hive.cpuBefore = before.userSeconds + before.systemSeconds;
                hive.mainThreadBefore = before.mainThreadSeconds;
                hive.probe = std::make_unique<LaunchProbe>();
            }
        }
        // The window runs from here, however long the switch keeps the main thread.
        hive.switched.notify_all();
        if (!state)
            return;
        QElapsedTimer build;
        build.start();
        state->selectHive();
        state->buildSelectedTab();
        std::lock_guard lock(hive.mutex);
        hive.buildSeconds = build.nsecsElapsed() / 1e9;
    };
    // Once the list has taken in the first senders (the queued call runs after it),
    // the way a user clicks the tab.
    QObject::connect(fetcher, &MessageGroupsFetcher::messageGroupsChanged, &application, [&] {
        bool switched = false;
        {
            std::lock_guard lock(hive.mutex);
            switched = hive.done;
            if (switched)
                hive.published.append(number(clock.nsecsElapsed() / 1e9 - hive.atSeconds, 2) +
                                      QLatin1Char(':') + QString::number(fetcher->messageGroups().size()));
        }
        if (switched || fetcher->messageGroups().isEmpty())
            return;
        QTimer::singleShot(0, &application, [&, switchToHive] {
            bool again = false;
            {
                std::lock_guard lock(hive.mutex);
                again = hive.done;
            }
            if (again)
                return;
            switchToHive();
            takeCount();
            countBubbles.start(1000);
        });
    });

    // From a thread of its own, so that the window ends on time even while the main
    // thread is stalled.
    std::thread reporter([&hive, &zoom, &countBubbles, seconds] {
        std::unique_lock lock(hive.mutex);
        if (!hive.switched.wait_for(lock, std::chrono::minutes(5), [&hive] { return hive.done; }))
            hive.failure = QStringLiteral("no list of waiting senders within 5 minutes");
        if (!hive.failure.isEmpty()) {
            std::fprintf(stderr, "velk-launch-bench: %s\n", qPrintable(hive.failure));
            std::_Exit(1);
        }
        const auto end = hive.start + std::chrono::seconds(seconds);
        lock.unlock();
        std::this_thread::sleep_until(end);
        lock.lock();
        const LaunchProbe::Report report = hive.probe->report();
        reportLine(QStringLiteral("switchedAt"), number(hive.atSeconds));
        reportLine(QStringLiteral("build"), number(hive.buildSeconds));
        reportLine(QStringLiteral("seconds"), number(report.seconds));
        reportLine(QStringLiteral("cpu"), number(report.userSeconds + report.systemSeconds - hive.cpuBefore));
        reportLine(QStringLiteral("mainThread"), number(report.mainThreadSeconds - hive.mainThreadBefore));
        reportLine(QStringLiteral("peakRSS"), number(report.peakResidentMegabytes, 1));
        reportLine(QStringLiteral("longestStall"), number(report.longestStallSeconds));
        reportLine(QStringLiteral("stalls"), QString::number(report.stallsOver100ms));
        reportLine(QStringLiteral("stalled"), number(report.stalledSeconds));
        reportLine(QStringLiteral("published"), hive.published.join(QLatin1Char(' ')));
        reportLine(QStringLiteral("bubbles"), QString::number(hive.bubbles));
        reportLine(QStringLiteral("mostBubbles"), QString::number(hive.mostBubbles));
        lock.unlock();
        if (zoom) {
            // Counting every item each second would weigh on the notches.
            QMetaObject::invokeMethod(&countBubbles, &QTimer::stop, Qt::QueuedConnection);
            zoom->run();
        }
        std::_Exit(0);
    });
    reporter.detach();
    return QApplication::exec();
}

int runHiveParent(const QString& home, int seconds, bool keepSettings, const QString& logFile) {
    const QString database = prepareRun(home, logFile);
    if (database.isEmpty())
        return 1;
    // Brings the file into the page cache, as before a launch.
    runChild({QStringLiteral("--bare-query"), database}, QProcessEnvironment::systemEnvironment(), 600,
             logFile);

    const QProcessEnvironment environment = launchEnvironment(home, keepSettings);

    const Figures run = runChild({QStringLiteral("--hive-launch"), QString::number(seconds)}, environment,
                                 seconds + 420 + HiveZoomProbe::extraSeconds(), logFile);
    const QStringList published =
        run.value(QStringLiteral("published")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const double build = run.value(QStringLiteral("build")).toDouble();
    QTextStream out(stdout);
    out << "home                      " << home << " (chat.db " << QFileInfo(database).size() / (1024 * 1024)
        << " MB)\n"
        << "hive tab chosen at        " << number(run.value(QStringLiteral("switchedAt")).toDouble(), 2)
        << " s, once the first list was out (" << environment.value(QStringLiteral("QT_QPA_PLATFORM"))
        << (keepSettings ? ", settings of the last run" : ", fresh settings") << ")\n"
        << "building the tab          "
        << (build < 0 ? QStringLiteral("not done within the window") : number(build * 1000, 0) + " ms")
        << '\n'
        << "window after the switch   " << number(run.value(QStringLiteral("seconds")).toDouble(), 1)
        << " s\n"
        << "lists published in it     " << published.size() << "   (s:groups) "
        << published.join(QLatin1Char(' ')) << '\n'
        << "CPU in the window         " << number(run.value(QStringLiteral("cpu")).toDouble(), 2)
        << " s (main thread " << number(run.value(QStringLiteral("mainThread")).toDouble(), 2) << ")\n"
        << "peak RSS                  " << run.value(QStringLiteral("peakRSS")) << " MB (the whole run)\n"
        << "longest main-thread stall "
        << number(run.value(QStringLiteral("longestStall")).toDouble() * 1000, 0) << " ms; "
        << run.value(QStringLiteral("stalls")) << " stalls over 100 ms, "
        << number(run.value(QStringLiteral("stalled")).toDouble(), 2) << " s in all\n"
        << "bubbles built             " << run.value(QStringLiteral("bubbles")) << " at the end, at most "
        << run.value(QStringLiteral("mostBubbles")) << '\n';
    HiveZoomProbe::print(run, out);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The children are told apart before any application object exists.
    if (argc == 3 && std::strcmp(argv[1], "--bare-query") == 0) {
        QCoreApplication app(argc, argv);
        return runBareQuery(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && std::strcmp(argv[1], "--launch") == 0)
        return runLaunch(argc, argv, std::max(1, std::atoi(argv[2])));
    if (argc == 3 && std::strcmp(argv[1], "--hive-launch") == 0)
        return runHiveLaunch(argc, argv, std::max(1, std::atoi(argv[2])));

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Starts VELK offscreen on a home and reports its launch."));
    parser.addHelpOption();
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("The window (default 30)."),
                                     QStringLiteral("N"), QStringLiteral("30"));
    const QCommandLineOption queryRuns(QStringLiteral("query-runs"),
                                       QStringLiteral("Runs of the bare query (default 3)."),
                                       QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption keepSettings(QStringLiteral("keep-settings"),
                                          QStringLiteral("Launch on the settings the last run left."));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Write what the children print to FILE."),
                                 QStringLiteral("FILE"));
    RestProbe::addOption(parser);
    HiveZoomProbe::addOption(parser);
    InputProbe::addOptions(parser);
    parser.addOptions({seconds, queryRuns, keepSettings, log});
    const QCommandLineOption hive(
        QStringLiteral("hive"),
        QStringLiteral("Switch to the Hive tab once the first list is out; the window starts there."));
    parser.addOption(hive);
    parser.addPositionalArgument(QStringLiteral("home"), QStringLiteral("A home the demo-home tool wrote."));
    parser.process(app);
    if (!RestProbe::passOption(parser) || !HiveZoomProbe::passOption(parser) ||
        !InputProbe::passOptions(parser))
        parser.showHelp(2);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    bool secondsOk = false, runsOk = false;
    const int window = parser.value(seconds).toInt(&secondsOk);
    const int runs = parser.value(queryRuns).toInt(&runsOk);
    if (!secondsOk || !runsOk || window < 1 || runs < 1)
        parser.showHelp(2);
    if (InputProbe::quitRequested()) {
        const QString home = QDir(parser.positionalArguments().first()).absolutePath();
        if (prepareRun(home, parser.value(log)).isEmpty())
            return 1;
        QTextStream out(stdout);
        return InputProbe::runQuit(launchEnvironment(home, parser.isSet(keepSettings)), parser.value(log),
                                   out);
    }
    if (parser.isSet(hive) || HiveZoomProbe::requested())
        return runHiveParent(QDir(parser.positionalArguments().first()).absolutePath(), window,
                             parser.isSet(keepSettings), parser.value(log));
    return runParent(QDir(parser.positionalArguments().first()).absolutePath(), window, runs,
                     parser.isSet(keepSettings), parser.value(log));
}
