#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace TestSupport {

// Watches over a FIFO that the code under test must never open: whoever blocks
// opening it is let go after a generous bound (the FIFO is opened at both ends and
// closed again, which ends a waiting open with an empty file), so that such a test
// fails instead of hanging. Makes the FIFO when it does not exist yet.
class FifoRescue {
public:
    explicit FifoRescue(QString path, std::chrono::milliseconds bound = std::chrono::seconds(10));
    ~FifoRescue();
    FifoRescue(const FifoRescue&) = delete;
    FifoRescue& operator=(const FifoRescue&) = delete;

    [[nodiscard]] const QString& path() const { return m_path; }
    // Stops watching; true when someone had to be let go.
    bool release();

private:
    void watch();

    QString m_path;
    std::chrono::milliseconds m_bound;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_released = false;
    bool m_rescued = false;
    std::thread m_thread;
};

} // namespace TestSupport
