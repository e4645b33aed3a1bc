/*
 * Parent and child halves of one probe: the parent checks the options and hands them on through
 * two environment variables, and the child reads them back with requested(). In the child, the
 * constructor polls for the exposed Quick window; findWindow() then filters its events, counts
 * swapped frames and starts a ping thread whose key presses eventFilter() times. watch() starts
 * the scripted clicks on the first published list, and reportFigures() takes the figures. One
 * mutex guards the press in flight, the phase and its figures, since the main, render, ping and
 * script threads all touch them. runQuit() is the parent's whole quit run: it starts a child and
 * times from its "quit.asked" line to its exit.
 */
#include "inputprobe.h"

#include "itemlookup.h"
#include "messagegroupsfetcher.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

// Holds the --return-from-hive value followed by a "/"; its presence alone asks for the input
// measurement.
const char* const kInputVariable = "VELK_LAUNCH_BENCH_INPUT";
// Holds the --quit value unchanged; its presence alone marks a quit run.
const char* const kQuitVariable = "VELK_LAUNCH_BENCH_QUIT";
// A key no part of the application answers.
constexpr Qt::Key kPingKey = Qt::Key_F35;
// The wait after an answer before the next press, so at most one press is ever in flight.
constexpr std::chrono::milliseconds kPingPause{50};

// Fixed-point text, e.g. number(1.4567, 2) gives "1.46".
QString number(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// "AFTER,STAY" or "" (no return).
bool parseReturn(const QString& text, InputProbe::Settings& settings) {
    // Writes into `settings` even when it then returns false, e.g. "5,3" gives returnAfter 5 and
    // hiveStay 3; "5" has one part and fails, and "-1,3" parses but fails the range check.
    const QStringList parts = text.split(QLatin1Char(','));
    bool afterOk = false, stayOk = false;
    if (parts.size() != 2)
        return false;
    settings.returnAfter = parts.at(0).toDouble(&afterOk);
    settings.hiveStay = parts.at(1).toDouble(&stayOk);
    return afterOk && stayOk && settings.returnAfter >= 0 && settings.hiveStay >= 0;
}

// "MODE,SWITCHES[,INTERVAL]".
bool parseQuit(const QString& text, InputProbe::Settings& settings) {
    // "keys,4" leaves switchInterval at its default 100; "tray,4,250" sets it to 250; a mode other
    // than the three lower-case words fails.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    settings.quitMode = parts.at(0);
    bool switchesOk = false, intervalOk = true;
    settings.switches = parts.at(1).toInt(&switchesOk);
    if (parts.size() == 3)
        settings.switchInterval = parts.at(2).toInt(&intervalOk);
    const QStringList modes{QStringLiteral("signal"), QStringLiteral("keys"), QStringLiteral("tray")};
    return modes.contains(settings.quitMode) && switchesOk && intervalOk && settings.switches >= 0 &&
           settings.switchInterval >= 0;
}

} // namespace

void InputProbe::addOptions(QCommandLineParser& parser) {
    parser.addOption({QStringLiteral("input"),
                      QStringLiteral("Also measure how soon the window answers input and draws.")});
    parser.addOption(
        {QStringLiteral("return-from-hive"),
         QStringLiteral("With --input: AFTER s after the first list click \"Hive\", STAY s later "
                        "\"Messages\", and measure from there."),
         QStringLiteral("AFTER,STAY")});
    parser.addOption({QStringLiteral("quit"),
                      QStringLiteral("Switch tabs SWITCHES times, INTERVAL ms apart (100), then quit by MODE "
                                     "(signal, keys or tray) and measure until the process ends."),
                      QStringLiteral("MODE,SWITCHES[,INTERVAL]")});
}

// Both values are checked before any variable is set, so a bad value leaves the environment
// untouched.
bool InputProbe::passOptions(const QCommandLineParser& parser) {
    Settings settings;
    if (parser.isSet(QStringLiteral("return-from-hive")) &&
        !parseReturn(parser.value(QStringLiteral("return-from-hive")), settings))
        return false;
    if (parser.isSet(QStringLiteral("quit")) && !parseQuit(parser.value(QStringLiteral("quit")), settings))
        return false;
    if (parser.isSet(QStringLiteral("input")) || parser.isSet(QStringLiteral("return-from-hive")))
        qputenv(kInputVariable, parser.value(QStringLiteral("return-from-hive")).toUtf8() + "/");
    if (parser.isSet(QStringLiteral("quit")))
        qputenv(kQuitVariable, parser.value(QStringLiteral("quit")).toUtf8());
    return true;
}

bool InputProbe::quitRequested() {
    return qEnvironmentVariableIsSet(kQuitVariable);
}

std::optional<InputProbe::Settings> InputProbe::requested() {
    Settings settings;
    if (qEnvironmentVariableIsSet(kInputVariable)) {
        settings.input = true;
        // Drops the "/"; an empty remainder means --input without a return.
        const QString value = qEnvironmentVariable(kInputVariable).chopped(1);
        if (!value.isEmpty() && !parseReturn(value, settings))
            return std::nullopt;
    }
    if (quitRequested() && !parseQuit(qEnvironmentVariable(kQuitVariable), settings))
        return std::nullopt;
    // Neither variable gave anything to do, so the child runs no probe.
    if (!settings.input && settings.quitMode.isEmpty())
        return std::nullopt;
    return settings;
}

void InputProbe::print(const QHash<QString, QString>& figures, QTextStream& out) {
    // The quit run has its own output in runQuit(); without the input variable there is nothing
    // here to print.
    if (!qEnvironmentVariableIsSet(kInputVariable))
        return;
    const auto line = [&figures, &out](const QString& phase, const QString& title) {
        const auto value = [&](const char* key) {
            return figures.value(phase + QLatin1Char('.') + QLatin1String(key));
        };
        // A phase with no "answers" figure was never reported, e.g. the hive phases when the
        // return never happened.
        if (value("answers").isEmpty()) {
            out << title << "not measured\n";
            return;
        }
        // Figures arrive in seconds and are printed in ms, e.g. "0.137" becomes "137".
        out << title << "longest wait for an answer " << number(value("answer").toDouble() * 1000, 0)
            << " ms, for the frame after it " << number(value("frame").toDouble() * 1000, 0) << " ms; "
            << value("answers") << " presses, " << value("over100ms") << " answered after 100 ms; "
            << value("frames") << " frames drawn";
        // Only the launch and return phases report rowsBuilt; the hive phase ends its line here.
        if (!figures.contains(phase + QStringLiteral(".rowsBuilt"))) {
            out << '\n';
            return;
        }
        out << "; every row built ";
        const double built = value("rowsBuilt").toDouble();
        // The -1 that reportFigures() sends when the rows were never seen complete.
        if (built < 0)
            out << "not within the window\n";
        else
            out << number(built, 2) << " s after "
                << (phase.endsWith(QLatin1String("launch")) ? "the first list" : "the click") << '\n';
    };
    line(QStringLiteral("input.launch"), QStringLiteral("input at launch           "));
    // The child reports input.returnAt only once the script reached the click back, so the hive
    // lines need it.
    if (figures.contains(QStringLiteral("input.returnAt"))) {
        line(QStringLiteral("input.hive"), QStringLiteral("input on the hive         "));
        line(QStringLiteral("input.return"), QStringLiteral("input back from the hive  "));
    }
}

// Returns 2 when the quit settings in the environment do not parse, 1 when the child cannot start
// or does not end in time, and 0 when it ended after the ask.
int InputProbe::runQuit(const QProcessEnvironment& environment, const QString& logFile, QTextStream& out) {
    const std::optional<Settings> settings = requested();
    if (!settings)
        return 2;
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--launch"), QStringLiteral("900")});
    if (!child.waitForStarted(10000)) {
        out << "velk-launch-bench: cannot start a child\n";
        return 1;
    }
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    qint64 askedAt = -1;
    // Lines as they come: the ask is timed when its line arrives.
    while (askedAt < 0 && clock.elapsed() < 600000 && child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(50);
        while (child.canReadLine()) {
            const QByteArray line = child.readLine();
            output += line;
            // Timed the moment the line is read, so the ask-to-exit figure starts as close to the
            // ask as polling every 50 ms allows.
            if (line.startsWith("@velk-launch-bench quit.asked=")) {
                askedAt = clock.nsecsElapsed();
                if (settings->quitMode == QLatin1String("signal"))
                    ::kill(pid_t(child.processId()), SIGTERM);
            }
        }
    }
    // False without an ask, so a child that never asked is also killed below.
    const bool ended = askedAt >= 0 && child.waitForFinished(120000);
    const qint64 endedAt = clock.nsecsElapsed();
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    // What the child wrote after the ask, or after being killed, is kept for the log too.
    output += child.readAllStandardOutput();
    const QByteArray errors = child.readAllStandardError();
    if (!logFile.isEmpty()) {
        QFile log(logFile);
        if (log.open(QIODevice::Append))
            log.write("==== quit " + qgetenv(kQuitVariable) + "\n" + output + errors);
    }
    out << "quit (" << settings->quitMode << ") after " << settings->switches << " tab switches, "
        << settings->switchInterval << " ms apart: ";
    if (askedAt < 0)
        out << "never asked (no list within 10 minutes)\n";
    else if (!ended)
        out << "the process had not ended 120 s after the ask\n";
    else
        out << "the process ended " << number((endedAt - askedAt) / 1e9, 2) << " s after the ask (exit code "
            << child.exitCode() << (child.exitStatus() == QProcess::CrashExit ? ", crashed" : "") << ")\n";
    return ended ? 0 : 1;
}

// The find timer only runs when input is measured; a quit-only run never filters or pings the
// window.
InputProbe::InputProbe(Settings settings, std::function<void(const QString&, const QString&)> report,
                       QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_report(std::move(report)) {
    m_clock.start();
    m_find.setInterval(10);
    connect(&m_find, &QTimer::timeout, this, &InputProbe::findWindow);
    // Started by watch() on the first list, every 20 ms, on the main thread like the model it
    // reads.
    m_rowsWatch.setInterval(20);
    connect(&m_rowsWatch, &QTimer::timeout, this, &InputProbe::watchRows);
    if (m_settings.input)
        m_find.start();
}

// Reads the phase under the lock because the script thread changes it.
void InputProbe::watchRows() {
    int phase = launchPhase;
    {
        std::lock_guard lock(m_mutex);
        phase = m_phase;
    }
    // Each phase's time is taken once; the hive phase has no list to watch.
    if (phase == hivePhase || m_rowsBuiltAfter[phase] >= 0 || !m_window)
        return;
    // Looked for once a list: a search of the whole tree of a built list is not cheap.
    if (!m_rows || m_rowsPhase != phase) {
        // The list shown, not one still being taken down.
        QQuickItem* loader = findItem(m_window->contentItem(), QStringLiteral("chatViewLoader"), true);
        auto* list = loader ? qvariant_cast<QObject*>(loader->property("item")) : nullptr;
        m_rows = list ? list->findChild<QAbstractItemModel*>(QStringLiteral("rowsInSteps")) : nullptr;
        m_rowsPhase = phase;
    }
    // Example: phase started at 2.00 s, model seen complete with rows at 3.45 s, so 1.45 is
    // stored.
    if (m_rows && m_rows->property("complete").toBool() && m_rows->rowCount() > 0)
        m_rowsBuiltAfter[phase] = seconds() - m_phaseStart[phase];
}

InputProbe::~InputProbe() {
    // Ends the ping thread's loop.
    m_stop = true;
}

void InputProbe::watch(MessageGroupsFetcher* fetcher) {
    connect(fetcher, &MessageGroupsFetcher::messageGroupsChanged, this, [this] {
        // exchange() lets only the first messageGroupsChanged start the row watch and the script.
        if (m_started.exchange(true))
            return;
        m_phaseStart[launchPhase] = seconds();
        if (m_settings.input)
            m_rowsWatch.start();
        // The script gets the first list's time on the probe clock and measures its own delays
        // from it.
        std::thread([this, first = m_clock.nsecsElapsed()] { script(first); }).detach();
    });
}

void InputProbe::findWindow() {
    // Takes the first exposed Quick window; until one is exposed the 10 ms timer keeps calling.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick || !quick->isExposed())
            continue;
        m_find.stop();
        m_window = quick;
        quick->installEventFilter(this);
        // Emitted on the render thread where there is one.
        connect(
            quick, &QQuickWindow::frameSwapped, this,
            [this] {
                std::lock_guard lock(m_mutex);
                Phase& phase = m_phases[m_phase];
                // Every swapped frame counts for the phase under way; only a frame asked for by
                // eventFilter() is timed.
                ++phase.frames;
                if (m_awaitingFrame) {
                    m_awaitingFrame = false;
                    // Timed from when the last press was posted, so it includes the wait for the
                    // answer.
                    phase.longestFrame =
                        std::max(phase.longestFrame, (m_clock.nsecsElapsed() - m_sentAt) / 1e9);
                }
            },
            Qt::DirectConnection);
        // One ping thread for the process's life, started once the window exists.
        std::thread([this] { ping(); }).detach();
        return;
    }
}

void InputProbe::ping() {
    while (!m_stop) {
        QQuickWindow* window = m_window.data();
        {
            std::lock_guard lock(m_mutex);
            // Reset under the lock before posting, so eventFilter() cannot mark this press
            // answered before it is counted as sent.
            m_sentAt = m_clock.nsecsElapsed();
            m_answered = false;
        }
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, kPingKey, Qt::NoModifier));
        // Polls every 0.5 ms until the main thread has taken the press, or the probe stops.
        for (;;) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            std::lock_guard lock(m_mutex);
            if (m_answered || m_stop)
                break;
        }
        std::this_thread::sleep_for(kPingPause);
    }
}

bool InputProbe::eventFilter(QObject* watched, QEvent* event) {
    // Every other event goes on as usual; only the ping key is measured.
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != kPingKey)
        return QObject::eventFilter(watched, event);
    bool askFrame = false;
    {
        std::lock_guard lock(m_mutex);
        const double wait = (m_clock.nsecsElapsed() - m_sentAt) / 1e9;
        Phase& phase = m_phases[m_phase];
        phase.longestAnswer = std::max(phase.longestAnswer, wait);
        ++phase.answers;
        // Example: a press taken 0.137 s after it was sent counts here and raises longestAnswer to
        // at least 0.137.
        if (wait > 0.1)
            ++phase.over100ms;
        m_answered = true;
        // A frame after every fifth answer: asking one after each kept software GL
        // drawing all the time, which is not what is measured.
        m_awaitingFrame = phase.answers % 5 == 0;
        askFrame = m_awaitingFrame;
    }
    // update() is called outside the lock, since the frame it brings takes the lock on the render
    // thread.
    if (m_window && askFrame)
        m_window->update();
    // Consumed, so no item ever sees the ping key.
    return true;
}

// Also points m_window at the window where the item was found, which click() then posts to.
std::optional<QPointF> InputProbe::centreOf(const QString& objectName) {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick || !quick->isVisible())
            continue;
        if (QQuickItem* item = findItem(quick->contentItem(), objectName)) {
            m_window = quick;
            // Example: an item 200 by 40 maps its local point (100, 20) into scene coordinates.
            return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        }
    }
    return std::nullopt;
}

void InputProbe::click(const QString& objectName) {
    std::optional<QPointF> point;
    const QPointingDevice* device = nullptr;
    // Runs the lookup on the probe's thread and blocks until it is done, since the item tree
    // belongs to the main thread.
    QMetaObject::invokeMethod(
        this,
        [&] {
            point = centreOf(objectName);
            device = QPointingDevice::primaryPointingDevice();
        },
        Qt::BlockingQueuedConnection);
    // No such item shown: nothing is posted.
    if (!point || !m_window)
        return;
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The press reports the left button held, the release no button.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        auto* event =
            new QMouseEvent(type, *point, *point, *point, Qt::LeftButton, buttons, Qt::NoModifier, device);
        // Times as a window system gives them: a press comes after the last release.
        event->setTimestamp(ulong(m_clock.elapsed()) + 1);
        QCoreApplication::postEvent(m_window.data(), event);
    }
}

void InputProbe::script(qint64 firstListNanoseconds) {
    using namespace std::chrono;
    // Does nothing when the time has already passed, so a late start never delays the script
    // further.
    const auto sleepUntil = [this](double at) {
        const double left = at - seconds();
        if (left > 0)
            std::this_thread::sleep_for(duration<double>(left));
    };
    const double first = firstListNanoseconds / 1e9;
    // Quit run, e.g. switches 3: Hive, Messages, Hive, each followed by the interval, then the
    // quit.
    if (!m_settings.quitMode.isEmpty()) {
        sleepUntil(first + 1);
        for (int i = 0; i < m_settings.switches; ++i) {
            click(i % 2 == 0 ? QStringLiteral("hiveSegment") : QStringLiteral("messagesSegment"));
            std::this_thread::sleep_for(milliseconds(m_settings.switchInterval));
        }
        quit();
        return;
    }
    // No --return-from-hive: only the launch phase is measured.
    if (m_settings.returnAfter < 0)
        return;
    sleepUntil(first + m_settings.returnAfter);
    {
        std::lock_guard lock(m_mutex);
        // Switched before the click, so the answers delayed by the hive's build count to the hive
        // phase.
        m_phase = hivePhase;
    }
    click(QStringLiteral("hiveSegment"));
    sleepUntil(first + m_settings.returnAfter + m_settings.hiveStay);
    {
        std::lock_guard lock(m_mutex);
        // The return phase starts before the click back; its rowsBuilt figure is measured from
        // here.
        m_phaseStart[returnPhase] = seconds();
        m_phase = returnPhase;
    }
    // This line is what lets print() show the hive and return lines.
    m_report(QStringLiteral("input.returnAt"), number(seconds(), 3));
    click(QStringLiteral("messagesSegment"));
}

void InputProbe::quit() {
    // Reported before asking, so the parent's clock starts no later than the quit does.
    m_report(QStringLiteral("quit.asked"), number(seconds(), 3));
    if (m_settings.quitMode == QLatin1String("keys")) {
        // Without a window found there is nothing to post Ctrl+Q to, and the ask goes unanswered.
        if (m_window)
            QCoreApplication::postEvent(m_window.data(),
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier));
    } else if (m_settings.quitMode == QLatin1String("tray")) {
        // The tray item's menu is the application menu; choosing its Quit waits, as a
        // click on it would, for the main thread.
        QMetaObject::invokeMethod(
            qApp,
            [] {
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    auto* menu = qobject_cast<QMenu*>(widget);
                    for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
                        // Only the first action with the quit role, in the first top-level menu
                        // that has one, is triggered.
                        if (action->menuRole() == QAction::QuitRole) {
                            action->trigger();
                            return;
                        }
                    }
                }
            },
            Qt::QueuedConnection);
    }
    // "signal": the parent sends SIGTERM when it reads the line.
}

// Copies the figures under the lock, then reports outside it, since m_report may take its time.
void InputProbe::reportFigures() {
    Phase launch, hive, back;
    bool returned = false;
    {
        std::lock_guard lock(m_mutex);
        // A press still waiting counts up to now.
        Phase& current = m_phases[m_phase];
        // A press sent but not yet taken counts as a wait up to now, so a main thread stalled at
        // the end still shows.
        if (!m_answered && m_sentAt >= 0)
            current.longestAnswer =
                std::max(current.longestAnswer, (m_clock.nsecsElapsed() - m_sentAt) / 1e9);
        launch = m_phases[launchPhase];
        hive = m_phases[hivePhase];
        back = m_phases[returnPhase];
        returned = m_phase == returnPhase;
    }
    // Stops the ping thread; later answers no longer matter.
    m_stop = true;
    const auto report = [this](const QString& name, const Phase& phase) {
        m_report(name + QStringLiteral(".answer"), number(phase.longestAnswer, 3));
        m_report(name + QStringLiteral(".frame"), number(phase.longestFrame, 3));
        m_report(name + QStringLiteral(".answers"), QString::number(phase.answers));
        m_report(name + QStringLiteral(".over100ms"), QString::number(phase.over100ms));
        m_report(name + QStringLiteral(".frames"), QString::number(phase.frames));
    };
    report(QStringLiteral("input.launch"), launch);
    // Sent even when the rows were never seen complete, as "-1.000", which print() shows as not
    // within the window.
    m_report(QStringLiteral("input.launch.rowsBuilt"), number(m_rowsBuiltAfter[launchPhase], 3));
    // Only when the script reached the click back; before that the hive and return figures are
    // empty.
    if (returned) {
        report(QStringLiteral("input.hive"), hive);
        report(QStringLiteral("input.return"), back);
        m_report(QStringLiteral("input.return.rowsBuilt"), number(m_rowsBuiltAfter[returnPhase], 3));
    }
}
