/*
 * Measures the settled child process and its response to single wheel notches, and in the parent
 * parses the option and prints what the child reported. The constructor starts a 10 ms timer whose
 * tick records how late each firing is. watch starts a detached thread on the first list change,
 * and that thread sleeps to the window, samples CPU and RSS, and reads the stalls under m_mutex.
 * Work on items is queued to the main thread, and the thread polls atomics that slots set. Results
 * leave through m_report as "rest." keys, which print reads back.
 */
#include "restprobe.h"

#include "itemlookup.h"
#include "messagegroupsfetcher.h"
#include "probesupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace ProbeSupport;

namespace {

const char* const kVariable = "VELK_LAUNCH_BENCH_AT_REST";

// Two or three comma-separated numbers are accepted: "30,10,4" gives after 30, length 10 and 4
// notches, while "30,0", "-1,10" and "30,10,x" give nothing. Without a third part, notches keeps
// its default.
std::optional<RestProbe::Settings> parse(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    bool afterOk = false, lengthOk = false, notchesOk = true;
    RestProbe::Settings settings;
    settings.afterSeconds = parts.at(0).toDouble(&afterOk);
    settings.lengthSeconds = parts.at(1).toDouble(&lengthOk);
    if (parts.size() == 3)
        settings.notches = parts.at(2).toInt(&notchesOk);
    if (!afterOk || !lengthOk || !notchesOk || settings.afterSeconds < 0 || settings.lengthSeconds <= 0 ||
        settings.notches < 0)
        return std::nullopt;
    return settings;
}

QString number(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

} // namespace

void RestProbe::addOption(QCommandLineParser& parser) {
    parser.addOption(
        {QStringLiteral("at-rest"),
         QStringLiteral("Also measure the process at rest over LENGTH s, starting AFTER s after the "
                        "first list, then NOTCHES single wheel notches over the list."),
         QStringLiteral("AFTER,LENGTH[,NOTCHES]")});
}

bool RestProbe::passOption(const QCommandLineParser& parser) {
    // The check passed on is parse itself, the same one requested applies to the handed-on value
    // in the child.
    return ProbeSupport::passOption(parser, QStringLiteral("at-rest"), kVariable,
                                    [](const QString& value) { return parse(value).has_value(); });
}

std::optional<RestProbe::Settings> RestProbe::requested() {
    const std::optional<QString> value = handedOn(kVariable);
    return value ? parse(*value) : std::nullopt;
}

void RestProbe::print(const QHash<QString, QString>& figures, QTextStream& out) {
    const std::optional<Settings> settings = requested();
    if (!settings)
        return;
    // measure reports rest.cpu only once the window has ended, so its absence means the child
    // stopped before that.
    if (!figures.contains(QStringLiteral("rest.cpu"))) {
        out << "at rest                   not measured: the window did not end within the launch window "
               "(a longer --seconds)\n";
        return;
    }
    const auto value = [&figures](const char* key) { return figures.value(QLatin1String(key)).toDouble(); };
    // Pads the platform name to 16 characters so the figures line up; "xcb" gets 13 spaces, and a
    // name of 16 or more gets none.
    out << "at rest (" << figures.value(QStringLiteral("rest.platform")) << ")"
        << QString(qMax(0, 16 - int(figures.value(QStringLiteral("rest.platform")).size())), QLatin1Char(' '))
        << number(value("rest.seconds"), 1) << " s from " << number(value("rest.start"), 1) << " s: CPU "
        << number(value("rest.cpu"), 1) << " % of a core (main thread " << number(value("rest.mainThread"), 1)
        << " %), RSS " << number(value("rest.rss"), 0) << " MB (at most " << number(value("rest.rssMax"), 0)
        << "), longest main-thread stall " << number(value("rest.longestStall") * 1000, 0) << " ms, "
        << figures.value(QStringLiteral("rest.stalls")) << " stalls over 100 ms, "
        << figures.value(QStringLiteral("rest.frames")) << " frames drawn\n";
    if (settings->notches == 0)
        return;
    const QString wheel = figures.value(QStringLiteral("rest.wheel"));
    // rest.wheel is the last key measure reports, after every notch, or "none" when no list was
    // found.
    if (!figures.contains(QStringLiteral("rest.wheel"))) {
        out << "wheel notch               not measured: the notches did not end within the launch window "
               "(a longer --seconds)\n";
        return;
    }
    if (wheel == QStringLiteral("none")) {
        out << "wheel notch               not measured: no reply list shown\n";
        return;
    }
    // Each notch: "move/draw" in ms, "-" for what did not come.
    QList<double> moves, draws;
    int missed = 0;
    for (const QString& notch : wheel.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool moveOk = false, drawOk = false;
        const double move = notch.section(QLatin1Char('/'), 0, 0).toDouble(&moveOk);
        const double draw = notch.section(QLatin1Char('/'), 1, 1).toDouble(&drawOk);
        if (moveOk)
            moves.append(move);
        else
            ++missed;
        if (drawOk)
            draws.append(draw);
    }
    out << "wheel notch to move       ";
    if (moves.isEmpty())
        out << "never";
    else
        out << "median " << number(median(moves), 0) << " ms, at most "
            << number(*std::max_element(moves.cbegin(), moves.cend()), 0) << " ms";
    // Every token either parses a move or counts as missed, so this sum is the number of notches
    // sent.
    out << " (" << moves.size() + missed << " notches"
        << (missed ? QStringLiteral(", %1 never moved").arg(missed) : QString()) << "); to the next frame ";
    if (draws.isEmpty())
        out << "none drawn";
    else
        out << "median " << number(median(draws), 0) << " ms, at most "
            << number(*std::max_element(draws.cbegin(), draws.cend()), 0) << " ms";
    out << "\n           (move/frame ms) " << wheel << '\n';
}

// Must be built on the main thread: m_mainThread is the calling thread, whose CPU time measure
// reads, and the timer ticks there.
RestProbe::RestProbe(Settings settings, std::function<void(const QString&, const QString&)> report,
                     QObject* parent)
    : QObject(parent), m_settings(settings), m_report(std::move(report)), m_mainThread(pthread_self()) {
    m_clock.start();
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &RestProbe::tick);
    m_timer.start();
}

void RestProbe::watch(MessageGroupsFetcher* fetcher) {
    connect(fetcher, &MessageGroupsFetcher::messageGroupsChanged, this, [this] {
        // Later list changes must not start a second measuring thread.
        if (m_started)
            return;
        m_started = true;
        // Its own thread, so that the window ends on time while the main thread is stalled.
        std::thread([this, first = m_clock.nsecsElapsed()] { measure(first); }).detach();
    });
}

void RestProbe::tick() {
    std::lock_guard lock(m_mutex);
    const qint64 now = m_clock.nsecsElapsed();
    // The very first tick has no earlier one, so it only records its time.
    if (m_lastTick > 0) {
        // Lateness is the delay beyond the interval: ticks 160 ms apart give 0.16 - 0.01 = 0.15 s,
        // which is one stall over 100 ms.
        const double late = (now - m_lastTick) / 1e9 - m_timer.interval() / 1000.0;
        m_stalls.longest = std::max(m_stalls.longest, late);
        if (late > 0.1)
            ++m_stalls.over100ms;
    }
    m_lastTick = now;
}

void RestProbe::measure(qint64 firstListNanoseconds) {
    using namespace std::chrono;
    // Times are seconds on m_clock, the clock the first-list timestamp comes from; a target
    // already past returns at once.
    const auto sleepUntil = [this](double at) {
        const double left = at - seconds();
        if (left > 0)
            std::this_thread::sleep_for(duration<double>(left));
    };
    sleepUntil(firstListNanoseconds / 1e9 + m_settings.afterSeconds);

    // Queued so that it runs on the main thread, which owns the windows it connects to.
    QMetaObject::invokeMethod(this, &RestProbe::countFrames, Qt::QueuedConnection);
    const double start = seconds();
    m_frames = 0;
    const double cpuBefore = processCpuSeconds();
    const double mainBefore = threadCpuSeconds(m_mainThread);
    {
        // Resetting under the mutex makes stall counting start at the window instead of at launch.
        std::lock_guard lock(m_mutex);
        m_stalls = {};
        m_lastTick = m_clock.nsecsElapsed();
    }
    double rssMax = residentMegabytes();
    // RSS is sampled once a second to catch a peak inside the window; a length of 2.5 samples at
    // start+1 and start+2.
    for (double at = start + 1; at < start + m_settings.lengthSeconds; at += 1) {
        sleepUntil(at);
        rssMax = std::max(rssMax, residentMegabytes());
    }
    sleepUntil(start + m_settings.lengthSeconds);
    const double end = seconds();
    const double cpu = processCpuSeconds() - cpuBefore;
    const double mainThread = threadCpuSeconds(m_mainThread) - mainBefore;
    const double rss = residentMegabytes();
    const int frames = m_frames;
    Stalls stalls;
    {
        std::lock_guard lock(m_mutex);
        stalls = m_stalls;
        // A stall still going on.
        const double late = (m_clock.nsecsElapsed() - m_lastTick) / 1e9 - m_timer.interval() / 1000.0;
        stalls.longest = std::max(stalls.longest, late);
        if (late > 0.1)
            ++stalls.over100ms;
    }
    m_report(QStringLiteral("rest.platform"), QGuiApplication::platformName());
    m_report(QStringLiteral("rest.start"), number(start, 3));
    m_report(QStringLiteral("rest.seconds"), number(end - start, 3));
    // Percent of one core: 3 s of CPU over a 30 s window gives 10.00, and several busy threads can
    // push it past 100.
    m_report(QStringLiteral("rest.cpu"), number(100 * cpu / (end - start), 2));
    m_report(QStringLiteral("rest.mainThread"), number(100 * mainThread / (end - start), 2));
    m_report(QStringLiteral("rest.rss"), number(rss, 1));
    // The final reading is included, since the loop never samples at the end.
    m_report(QStringLiteral("rest.rssMax"), number(std::max(rssMax, rss), 1));
    m_report(QStringLiteral("rest.longestStall"), number(stalls.longest, 3));
    m_report(QStringLiteral("rest.stalls"), QString::number(stalls.over100ms));
    m_report(QStringLiteral("rest.frames"), QString::number(frames));
    if (m_settings.notches == 0)
        return;

    QMetaObject::invokeMethod(this, &RestProbe::findList, Qt::QueuedConnection);
    const double askedAt = seconds();
    // findList runs on the main thread; this thread polls m_found every 5 ms for up to 60 s before
    // giving up.
    while (!m_found && seconds() < askedAt + 60)
        std::this_thread::sleep_for(milliseconds(5));
    if (!m_found || !m_wheel.window) {
        m_report(QStringLiteral("rest.wheel"), QStringLiteral("none"));
        return;
    }
    // A timestamp starts at -1 until a slot stores a time; on timeout the -1 is returned.
    const auto waitFor = [this](const std::atomic<qint64>& at, double timeout) {
        const double until = seconds() + timeout;
        while (at.load() < 0 && seconds() < until)
            std::this_thread::sleep_for(microseconds(500));
        return at.load();
    };
    QStringList notches;
    for (int i = 0; i < m_settings.notches; ++i) {
        // Resetting before the post makes contentMoved and the frameSwapped handler record only
        // this notch.
        m_movedAt = -1;
        m_drawnAt = -1;
        const qint64 sent = m_clock.nsecsElapsed();
        // Down first, then back up, so that the list never rests against an end.
        const QPoint angle(0, i % 2 == 0 ? -120 : 120);
        m_wheel.post(angle, Qt::NoModifier, sent);
        const qint64 moved = waitFor(m_movedAt, 20);
        // A draw is waited for only after a move, for up to 5 s, while the move gets 20 s.
        const qint64 drawn = moved < 0 ? -1 : waitFor(m_drawnAt, 5);
        // Sent at 0, moved at 12.4 ms and drawn at 29.6 ms gives "12/30".
        notches.append((moved < 0 ? QStringLiteral("-") : number((moved - sent) / 1e6, 0)) +
                       QLatin1Char('/') +
                       (drawn < 0 ? QStringLiteral("-") : number((drawn - sent) / 1e6, 0)));
        std::this_thread::sleep_for(milliseconds(1500));
    }
    m_report(QStringLiteral("rest.wheel"), notches.join(QLatin1Char(' ')));
}

void RestProbe::countFrames() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // DirectConnection runs the increment on whichever thread emits frameSwapped, which is why
        // m_frames is atomic.
        if (auto* quickWindow = qobject_cast<QQuickWindow*>(window); quickWindow && quickWindow->isVisible())
            connect(
                quickWindow, &QQuickWindow::frameSwapped, this, [this] { ++m_frames; }, Qt::DirectConnection);
    }
}

void RestProbe::findList() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quickWindow = qobject_cast<QQuickWindow*>(window);
        if (!quickWindow || !quickWindow->isVisible())
            continue;
        QQuickItem* list = findItem(quickWindow->contentItem(), QStringLiteral("groupList"));
        if (!list)
            continue;
        m_wheel = WheelTarget::middleOf(quickWindow, list);
        m_list = list;
        // The string-based connect looks up contentYChanged by name at run time, so it needs no
        // declared item type.
        connect(list, SIGNAL(contentYChanged()), this, SLOT(contentMoved()));
        // Emitted on the render thread where there is one.
        connect(
            quickWindow, &QQuickWindow::frameSwapped, this,
            [this] {
                // Only the first frame after the current notch's move is kept.
                if (m_movedAt.load() >= 0 && m_drawnAt.load() < 0)
                    m_drawnAt = m_clock.nsecsElapsed();
            },
            Qt::DirectConnection);
        // Only the first visible window holding a groupList is used.
        break;
    }
    // Set even when nothing was found, so measure stops waiting and reports "none".
    m_found = true;
}

void RestProbe::contentMoved() {
    // Keeps the earliest move of the notch, ignoring the further contentY changes of the same
    // scroll.
    if (m_movedAt.load() < 0)
        m_movedAt = m_clock.nsecsElapsed();
}
