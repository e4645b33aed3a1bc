#include "fiforescue.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

FifoRescue::FifoRescue(QString path, std::chrono::milliseconds bound)
    : m_path(std::move(path)), m_bound(bound) {
    struct stat info {};
    if (::stat(QFile::encodeName(m_path).constData(), &info) != 0)
        ::mkfifo(QFile::encodeName(m_path).constData(), 0600);
    m_thread = std::thread([this] { watch(); });
}

FifoRescue::~FifoRescue() {
    release();
}

bool FifoRescue::release() {
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
    }
    m_condition.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    return m_rescued;
}

void FifoRescue::watch() {
    std::unique_lock lock(m_mutex);
    while (!m_condition.wait_for(lock, m_bound, [this] { return m_released; })) {
        // Opening both ends never waits, and lets an open that waits for the other
        // end go on; the reader then finds the FIFO empty and closed.
        const int descriptor = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_NONBLOCK);
        if (descriptor >= 0)
            ::close(descriptor);
        m_rescued = true;
    }
}

} // namespace TestSupport
