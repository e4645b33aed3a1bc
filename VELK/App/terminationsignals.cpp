/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal through a socket pair. The handler writes the
 * signal number as one byte into one end. A QSocketNotifier on the other end calls readSignals in
 * the event loop, which emits received for each byte. The destructor restores the recorded
 * previous actions before closing the sockets.
 */
#include "terminationsignals.h"

#include <QSocketNotifier>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Read by the handler, which may run on any thread at any moment.
std::atomic<int> writeSocket{-1};
// A signal handler may only rely on lock-free atomics, so the build fails wherever this one would
// need a lock.
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void writeSignalNumber(int signalNumber) {
    const int savedErrno = errno;
    const int socket = writeSocket.load();
    if (socket >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // Non-blocking: when the socket is full, signals are already waiting to be read.
        [[maybe_unused]] const ssize_t written = ::write(socket, &byte, 1);
    }
    // write may change errno, so restoring it leaves the interrupted code's errno intact.
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (writeSocket.load() >= 0) {
        qWarning("TerminationSignals: another instance already handles the signals");
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_sockets) != 0) {
        qWarning("TerminationSignals: no socket pair (errno %d); signals end the process", errno);
        m_sockets[0] = m_sockets[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_sockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
    writeSocket.store(m_sockets[0]);

    for (const int signalNumber : handledSignals()) {
        struct sigaction previous {};
        if (::sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = writeSignalNumber;
        sigemptyset(&action.sa_mask);
        // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
        // EINTR.
        action.sa_flags = SA_RESTART;
        if (::sigaction(signalNumber, &action, &previous) == 0)
            m_previousActions.append({signalNumber, previous});
    }
}

TerminationSignals::~TerminationSignals() {
    for (const auto& [signalNumber, previous] : std::as_const(m_previousActions))
        ::sigaction(signalNumber, &previous, nullptr);
    if (m_sockets[0] < 0)
        return;
    // Cleared before the sockets close, so a late signal finds no socket to write to rather than a
    // closed one.
    writeSocket.store(-1);
    delete m_notifier;
    ::close(m_sockets[0]);
    ::close(m_sockets[1]);
}

QList<int> TerminationSignals::handledSignals() {
    return {SIGTERM, SIGINT, SIGHUP};
}

void TerminationSignals::readSignals() {
    unsigned char numbers[16];
    ssize_t count = 0;
    // The socket is non-blocking, so reading stops once it is drained. For example, three pending
    // signals give one read of three bytes and three emissions.
    while ((count = ::read(m_sockets[1], numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            Q_EMIT received(numbers[i]);
    }
}
