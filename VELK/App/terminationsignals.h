#pragma once

#include <QList>
#include <QObject>

#include <csignal>

class QSocketNotifier;

// The desktop's ways of asking the process to end, brought to the event loop: the
// session sends SIGTERM at logout and shutdown, a terminal SIGINT (Ctrl-C) and SIGHUP
// when it closes. The handler only writes the signal's number into a socket pair;
// `received` is emitted on the thread that made the object, where anything may run.
// One object at a time; a signal the process was started ignoring (nohup) stays ignored.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // SIGTERM, SIGINT and SIGHUP.
    [[nodiscard]] static QList<int> handledSignals();

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readSignals();

    int m_sockets[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    QList<std::pair<int, struct sigaction>> m_previousActions;
};
