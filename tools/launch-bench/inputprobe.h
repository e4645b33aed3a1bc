#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class MessageGroupsFetcher;
class QAbstractItemModel;
class QCommandLineParser;
class QQuickWindow;

// How soon the window answers input and draws, and how soon the process ends when
// asked to. From the moment the main window is shown, a key press (of a key nothing
// uses) is posted to it as the window system would hand it over, queued behind
// whatever the main thread is busy with; once the window has taken every fifth one
// a frame is asked for. The next press follows 50 ms after the answer. Reported: the longest
// wait for an answer and for the frame after it, at launch and, with
// `--return-from-hive AFTER,STAY`, from a click back on "Messages" after a stay of
// STAY seconds on "Hive" that began AFTER seconds after the first list; and when the
// reply list had built every row.
//
// With `--quit MODE,SWITCHES[,INTERVAL]` the run is another: one second after the
// first list, SWITCHES clicks alternate between the "Hive" and "Messages" segments,
// INTERVAL ms apart (100 by default), and INTERVAL ms after the last one the
// application is asked to quit: MODE "signal" sends SIGTERM, "keys" presses Ctrl+Q in
// the window, "tray" chooses the tray menu's Quit. The parent measures from the ask
// to the end of the process.
//
// The parent hands the options to the child through the environment; the child
// reports lines starting with "input." and "quit.".
class InputProbe : public QObject {
    Q_OBJECT
public:
    struct Settings {
        bool input = false;
        double returnAfter = -1; // seconds after the first list; negative: no return
        double hiveStay = 0;
        QString quitMode; // empty: no quit run
        int switches = 0;
        int switchInterval = 100; // ms
    };

    // Parent: the options, handed to the children after parsing; false for a bad value.
    static void addOptions(QCommandLineParser& parser);
    [[nodiscard]] static bool passOptions(const QCommandLineParser& parser);
    [[nodiscard]] static bool quitRequested();
    // Parent: prints what a launch child reported, if input was measured.
    static void print(const QHash<QString, QString>& figures, QTextStream& out);
    // Parent: runs this program as a launch child in `environment` and measures its quit.
    static int runQuit(const QProcessEnvironment& environment, const QString& logFile, QTextStream& out);

    // Child: the settings the parent handed on, if any.
    [[nodiscard]] static std::optional<Settings> requested();
    // Child: `report` writes one line for the parent, from any thread.
    InputProbe(Settings settings, std::function<void(const QString&, const QString&)> report,
               QObject* parent = nullptr);
    ~InputProbe() override;
    void watch(MessageGroupsFetcher* fetcher);
    // Child: reports the figures so far (the end of the launch window); any thread.
    void reportFigures();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Phase {
        double longestAnswer = 0; // seconds
        double longestFrame = 0;
        int answers = 0;
        int over100ms = 0;
        int frames = 0;
    };

    void findWindow();
    // Main thread: notes when the list of the phase has built every row.
    void watchRows();
    void ping();
    void script(qint64 firstListNanoseconds);
    // Main thread: the scene point of the item of that name, none when it is not there.
    [[nodiscard]] std::optional<QPointF> centreOf(const QString& objectName);
    // Any thread: posts a press and a release of the left button at that point.
    void click(const QString& objectName);
    void quit();
    [[nodiscard]] double seconds() const { return m_clock.nsecsElapsed() / 1e9; }

    Settings m_settings;
    std::function<void(const QString&, const QString&)> m_report;
    QElapsedTimer m_clock;
    QTimer m_find;
    QPointer<QQuickWindow> m_window;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_started{false};

    std::mutex m_mutex;
    qint64 m_sentAt = -1;   // the press on its way
    bool m_answered = true; // the press on its way has been taken
    bool m_awaitingFrame = false;
    // At launch, on the hive (not reported), back on the list.
    enum { launchPhase, hivePhase, returnPhase };
    Phase m_phases[3];
    int m_phase = launchPhase;
    double m_phaseStart[3] = {0, 0, 0}; // seconds: the first list, -, the click back
    double m_rowsBuiltAfter[3] = {-1, -1, -1};
    QTimer m_rowsWatch;
    QPointer<QAbstractItemModel> m_rows;
    int m_rowsPhase = -1;
};
