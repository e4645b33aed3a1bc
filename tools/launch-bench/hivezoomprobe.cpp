/*
 * Measures how the hive view handles single Ctrl + wheel notches out. The option is checked and
 * handed on in one process through an environment variable, then read back with requested in the
 * process that runs the probe. There, run blocks on its own thread while queued calls do the work
 * on the probe's thread. findHive finds the hive and connects to its scale change and to the
 * window's sync and swap signals. Each notch records when the notch was handled, when the scene
 * was synced, when the frame was drawn and when the event loop answered. Memory is sampled
 * throughout. Results go out as key/value strings through the report callback, and print formats
 * them.
 */
#include "hivezoomprobe.h"

#include "hivecellsmodel.h"
#include "hiveviewstate.h"
#include "itemlookup.h"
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

// The name of the environment variable that carries the notch count; handedOn reads it.
const char* const kVariable = "VELK_LAUNCH_BENCH_HIVE_ZOOM";
// How long a notch may take to be handled and drawn before it counts as never.
constexpr double kNotchTimeoutSeconds = 60;
// With nothing to redraw (a notch at the smallest zoom), how long to wait for a frame.
constexpr double kNoFrameSeconds = 2;
// The pause after each notch, during which resident memory is still sampled.
constexpr double kBetweenNotchesSeconds = 1.5;
// How long memory is sampled after switching back to the Messages tab.
constexpr double kAfterSwitchSeconds = 5;

// Only a positive integer is accepted: "3" gives three notches, while "0", "-2" or "abc" give
// nullopt, so passOption refuses the option and requested reports none.
std::optional<HiveZoomProbe::Settings> parse(const QString& text) {
    bool ok = false;
    const int notches = text.toInt(&ok);
    if (!ok || notches < 1)
        return std::nullopt;
    return HiveZoomProbe::Settings{notches};
}

QString number(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// A time in ms, "-" for what did not come.
QString milliseconds(double value) {
    return value < 0 ? QStringLiteral("-") : number(value, 0);
}

} // namespace

void HiveZoomProbe::addOption(QCommandLineParser& parser) {
    parser.addOption({QStringLiteral("hive-zoom"),
                      QStringLiteral("With --hive (implied): after the window, NOTCHES single Ctrl + wheel "
                                     "notches out over the hive, then back to the Messages tab."),
                      QStringLiteral("NOTCHES")});
}

bool HiveZoomProbe::passOption(const QCommandLineParser& parser) {
    return ProbeSupport::passOption(parser, QStringLiteral("hive-zoom"), kVariable,
                                    [](const QString& value) { return parse(value).has_value(); });
}

std::optional<HiveZoomProbe::Settings> HiveZoomProbe::requested() {
    const std::optional<QString> value = handedOn(kVariable);
    return value ? parse(*value) : std::nullopt;
}

// The child's time budget: with 3 notches, 3 × (60 + 1.5) + 5 + 60 = 249.5, which becomes 249
// seconds.
int HiveZoomProbe::extraSeconds() {
    const std::optional<Settings> settings = requested();
    if (!settings)
        return 0;
    return int(settings->notches * (kNotchTimeoutSeconds + kBetweenNotchesSeconds) + kAfterSwitchSeconds +
               60);
}

// Reads the keys that run reports, and prints nothing when the option was not requested.
void HiveZoomProbe::print(const QHash<QString, QString>& figures, QTextStream& out) {
    if (!requested())
        return;
    const QString notches = figures.value(QStringLiteral("zoom.notches"));
    // An empty value means the zoom.notches key never arrived; "none" is what run reports when no
    // hive was found.
    if (notches.isEmpty() || notches == QStringLiteral("none")) {
        out << "zoom notches              not measured: "
            << (notches.isEmpty() ? "the child ended first" : "no hive shown") << '\n';
        return;
    }
    const auto value = [&figures](const char* key) { return figures.value(QLatin1String(key)).toDouble(); };
    // Each notch: "scale:bubbles:frame/answer".
    QList<double> frames, answers;
    QStringList rows;
    for (const QString& notch : notches.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = notch.split(QLatin1Char(':'));
        if (parts.size() != 3)
            continue;
        bool frameOk = false, answerOk = false;
        const double frame = parts.at(2).section(QLatin1Char('/'), 0, 0).toDouble(&frameOk);
        const double answer = parts.at(2).section(QLatin1Char('/'), 1, 1).toDouble(&answerOk);
        if (frameOk)
            frames.append(frame);
        if (answerOk)
            answers.append(answer);
        rows.append(QStringLiteral("%1 (%2): %3").arg(parts.at(0), parts.at(1), parts.at(2)));
    }
    // Pads the platform name to 11 characters so the columns line up; longer names get no padding.
    out << "zoom notches (" << figures.value(QStringLiteral("zoom.platform")) << ")"
        << QString(qMax(0, 11 - int(figures.value(QStringLiteral("zoom.platform")).size())), QLatin1Char(' '))
        << rows.size() << " Ctrl + wheel notches out, " << number(kBetweenNotchesSeconds, 1)
        << " s apart; to the next frame ";
    if (frames.isEmpty())
        out << "none drawn";
    else
        out << "at most " << number(*std::max_element(frames.cbegin(), frames.cend()), 0) << " ms";
    out << ", to the window's answer ";
    if (answers.isEmpty())
        out << "never";
    else
        out << "at most " << number(*std::max_element(answers.cbegin(), answers.cend()), 0) << " ms";
    out << "\n  (scale (bubbles): frame/answer ms) " << rows.join(QStringLiteral(", ")) << '\n'
        << "  CPU over the notches     " << number(value("zoom.cpu"), 2) << " s (main thread "
        << number(value("zoom.mainThread"), 2) << " s); RSS " << number(value("zoom.rssBefore"), 0)
        << " MB before, at most " << number(value("zoom.rssMax"), 0) << " MB\n"
        << "  back on the Messages tab RSS " << number(value("zoom.rssAfter"), 0) << " MB "
        << number(kAfterSwitchSeconds, 0) << " s after the switch (at most "
        << number(value("zoom.rssAfterMax"), 0) << " MB); peak RSS of the run "
        << number(value("zoom.peakRSS"), 0) << " MB\n";
}

// The thread that constructs the probe is the one whose CPU time is reported as the main thread.
// The clock starts here.
HiveZoomProbe::HiveZoomProbe(Settings settings, std::function<void(const QString&, const QString&)> report,
                             std::function<void()> backToMessages, QObject* parent)
    : QObject(parent), m_settings(settings), m_report(std::move(report)),
      m_backToMessages(std::move(backToMessages)), m_mainThread(pthread_self()) {
    m_clock.start();
}

// Runs on the probe's thread through a queued call from run. It takes the first visible Quick
// window whose "hiveView" item has a direct HiveViewState child. m_found is set even when nothing
// matches, so run stops waiting and then checks m_state.
void HiveZoomProbe::findHive() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quickWindow = qobject_cast<QQuickWindow*>(window);
        if (!quickWindow || !quickWindow->isVisible())
            continue;
        QQuickItem* hive = findItem(quickWindow->contentItem(), QStringLiteral("hiveView"));
        if (!hive)
            continue;
        auto* state = hive->findChild<HiveViewState*>(QString(), Qt::FindDirectChildrenOnly);
        if (!state)
            continue;
        m_wheel = WheelTarget::middleOf(quickWindow, hive);
        m_state = state;
        // A change of the final scale marks the notch as handled.
        connect(state, &HiveViewState::finalScaleChanged, this, &HiveZoomProbe::handled);
        // Emitted on the render thread where there is one: the frame that took in the
        // notch is the first whose scene was synchronized after it was handled.
        connect(
            quickWindow, &QQuickWindow::afterSynchronizing, this,
            [this] {
                // Only the first sync after the notch was handled counts.
                if (m_handledAt.load() >= 0 && m_syncedAt.load() < 0)
                    m_syncedAt = now();
            },
            Qt::DirectConnection);
        connect(
            quickWindow, &QQuickWindow::frameSwapped, this,
            [this] {
                // The first swap after that sync is the notch's frame. answered is queued back to
                // the probe's thread, so its time is when that event loop got to it after the
                // frame.
                if (m_syncedAt.load() >= 0 && m_drawnAt.load() < 0) {
                    m_drawnAt = now();
                    QMetaObject::invokeMethod(this, &HiveZoomProbe::answered, Qt::QueuedConnection);
                }
            },
            Qt::DirectConnection);
        break;
    }
    m_found = true;
}

// Only the first scale change of each notch counts, and the scale is read at that moment.
void HiveZoomProbe::handled() {
    if (m_handledAt.load() >= 0)
        return;
    // The queued lambda runs only after the current handler returns, so m_freeAt marks when the
    // probe's thread was free again. The bubble count is read then; m_state is checked before use.
    m_handledAt = now();
    m_scale = m_state->finalScale();
    // Runs once the notch's handler, and the bubbles it built, are done.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_state)
                m_bubbles = m_state->cells()->count();
            m_freeAt = now();
        },
        Qt::QueuedConnection);
}

void HiveZoomProbe::answered() {
    if (m_answeredAt.load() < 0)
        m_answeredAt = now();
}

// m_switched is set only after the callback returns, and run waits on it.
void HiveZoomProbe::switchToMessages() {
    m_backToMessages();
    m_switched = true;
}

// Every timestamp is reset to -1 so that each notch starts with nothing seen; the loop below polls
// them from this thread while the signal handlers set them.
HiveZoomProbe::Notch HiveZoomProbe::notch() {
    m_handledAt = -1;
    m_syncedAt = -1;
    m_drawnAt = -1;
    m_answeredAt = -1;
    m_freeAt = -1;
    const qint64 sent = now();
    // One notch is 120 units of angle delta; a negative y delta with Ctrl held zooms out.
    m_wheel.post(QPoint(0, -120), Qt::ControlModifier, sent);
    const qint64 timeout = sent + qint64(kNotchTimeoutSeconds * 1e9);
    while (now() < timeout) {
        if (m_answeredAt.load() >= 0)
            break;
        // Nothing to redraw: the window answered as soon as the handler was done.
        const qint64 free = m_freeAt.load();
        // For example, if the handler finished at t and no sync has come by t + 2 s, the wait ends
        // early instead of running to the 60 s timeout.
        if (free >= 0 && m_syncedAt.load() < 0 && now() > free + qint64(kNoFrameSeconds * 1e9))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Resident memory is sampled about once a millisecond while the notch is pending.
        m_rssMax = std::max(m_rssMax, residentMegabytes());
    }
    Notch result;
    result.scale = m_scale;
    result.bubbles = m_bubbles;
    // Both times are measured from when the event was posted. With no answer, a notch that was
    // handled but never synced takes its answer time from when the thread became free.
    if (m_drawnAt.load() >= 0)
        result.frameMs = (m_drawnAt.load() - sent) / 1e6;
    if (m_answeredAt.load() >= 0)
        result.answerMs = (m_answeredAt.load() - sent) / 1e6;
    else if (m_freeAt.load() >= 0 && m_syncedAt.load() < 0)
        result.answerMs = (m_freeAt.load() - sent) / 1e6;
    return result;
}

// Must run off the probe's thread: it sleeps while queued calls to that thread do the work, and
// waits up to 60 s for findHive.
void HiveZoomProbe::run() {
    QMetaObject::invokeMethod(this, &HiveZoomProbe::findHive, Qt::QueuedConnection);
    const qint64 askedAt = now();
    while (!m_found && now() < askedAt + qint64(60e9))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Reporting "none" makes print show "no hive shown".
    if (!m_found || !m_wheel.window || !m_state) {
        m_report(QStringLiteral("zoom.notches"), QStringLiteral("none"));
        return;
    }
    // Samples the resident memory while time passes.
    const auto wait = [this](double seconds) {
        const qint64 until = now() + qint64(seconds * 1e9);
        while (now() < until) {
            m_rssMax = std::max(m_rssMax, residentMegabytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    // Baselines are taken just before the first notch, so setup is excluded from the CPU and
    // memory figures.
    const double cpuBefore = processCpuSeconds();
    const double mainBefore = threadCpuSeconds(m_mainThread);
    const double rssBefore = residentMegabytes();
    m_rssMax = rssBefore;
    QStringList notches;
    for (int i = 0; i < m_settings.notches; ++i) {
        const Notch result = notch();
        notches.append(number(result.scale, 2) + QLatin1Char(':') + QString::number(result.bubbles) +
                       QLatin1Char(':') + milliseconds(result.frameMs) + QLatin1Char('/') +
                       milliseconds(result.answerMs));
        wait(kBetweenNotchesSeconds);
    }
    m_report(QStringLiteral("zoom.platform"), QGuiApplication::platformName());
    m_report(QStringLiteral("zoom.notches"), notches.join(QLatin1Char(' ')));
    m_report(QStringLiteral("zoom.cpu"), number(processCpuSeconds() - cpuBefore, 3));
    m_report(QStringLiteral("zoom.mainThread"), number(threadCpuSeconds(m_mainThread) - mainBefore, 3));
    m_report(QStringLiteral("zoom.rssBefore"), number(rssBefore, 1));
    m_report(QStringLiteral("zoom.rssMax"), number(m_rssMax, 1));

    // The switch runs on the probe's thread; the wait is capped at the notch timeout.
    QMetaObject::invokeMethod(this, &HiveZoomProbe::switchToMessages, Qt::QueuedConnection);
    const qint64 switchAskedAt = now();
    while (!m_switched && now() < switchAskedAt + qint64(kNotchTimeoutSeconds * 1e9))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // m_rssMax is reset here, so zoom.rssAfterMax covers only the time after the switch.
    m_rssMax = residentMegabytes();
    wait(kAfterSwitchSeconds);
    m_report(QStringLiteral("zoom.rssAfter"), number(residentMegabytes(), 1));
    m_report(QStringLiteral("zoom.rssAfterMax"), number(m_rssMax, 1));
    m_report(QStringLiteral("zoom.peakRSS"), number(peakResidentMegabytes(), 1));
}
