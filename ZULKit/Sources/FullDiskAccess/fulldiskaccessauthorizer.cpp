#include "fulldiskaccessauthorizer.h"

#include "dependencies.h"
#include "permissionchecker.h"
#include "workspace.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace {

// The answers a poller has delivered and its reader has not taken yet. The reader's
// stream owns it; the poller only holds it weakly, so a dropped stream is noticed.
// Both sides run on the thread that started observing.
class StatusChannel {
public:
    void push(FullDiskAccessStatus status) {
        m_queue.push_back(status);
        wake();
    }

    void finish() {
        m_finished = true;
        wake();
    }

    // Awaits the next answer; empty once the poller has finished and all was read.
    class NextAwaiter {
    public:
        explicit NextAwaiter(StatusChannel& channel) : m_channel(channel) {}
        NextAwaiter(const NextAwaiter&) = delete;
        NextAwaiter& operator=(const NextAwaiter&) = delete;
        // A reader destroyed while waiting must not be resumed later.
        ~NextAwaiter() { m_channel.m_waiter = nullptr; }

        [[nodiscard]] bool await_ready() const noexcept {
            return !m_channel.m_queue.empty() || m_channel.m_finished;
        }
        void await_suspend(std::coroutine_handle<> reader) noexcept { m_channel.m_waiter = reader; }
        std::optional<FullDiskAccessStatus> await_resume() {
            m_channel.m_waiter = nullptr;
            if (m_channel.m_queue.empty())
                return std::nullopt;
            const FullDiskAccessStatus status = m_channel.m_queue.front();
            m_channel.m_queue.pop_front();
            return status;
        }

    private:
        StatusChannel& m_channel;
    };

    [[nodiscard]] NextAwaiter next() { return NextAwaiter(*this); }

private:
    void wake() {
        if (auto reader = std::exchange(m_waiter, nullptr))
            reader.resume();
    }

    std::deque<FullDiskAccessStatus> m_queue;
    bool m_finished = false;
    std::coroutine_handle<> m_waiter;
};

QCoro::AsyncGenerator<FullDiskAccessStatus> readChannel(std::shared_ptr<StatusChannel> channel) {
    while (std::optional<FullDiskAccessStatus> status = co_await channel->next())
        co_yield *status;
}

QCoro::Task<void> pollAuthorizationStatus(std::weak_ptr<StatusChannel> weakChannel,
                                          FullDiskAccessAuthorizer::Probe probe,
                                          std::chrono::milliseconds pollInterval) {
    for (;;) {
        // Nobody reads any more: stop probing instead of running until the process exits.
        if (weakChannel.expired())
            co_return;
        const FullDiskAccessStatus status = co_await QtConcurrent::run(probe);
        {
            const std::shared_ptr<StatusChannel> channel = weakChannel.lock();
            if (!channel)
                co_return;
            channel->push(status);
            if (status == FullDiskAccessStatus::authorized) {
                channel->finish();
                co_return;
            }
        }
        co_await QCoro::sleepFor(pollInterval);
    }
}

// Coroutines are free functions taking their inputs by value: a closure's captures
// would dangle once the record that holds it goes away mid-await.
QCoro::Task<FullDiskAccessStatus> probeOnPool(FullDiskAccessAuthorizer::Probe probe) {
    co_return co_await QtConcurrent::run(std::move(probe));
}

QCoro::Task<void> openPrivacySettings() {
    // The workspace's answer is of no use: nothing could be done about a refusal.
    co_await QtConcurrent::run([] {
        Dependencies::get<WorkspaceKey>()->open(
            QUrl(QString::fromLatin1(FullDiskAccessAuthorizer::privacySettingsAddress)));
    });
}

std::mutex liveMutex;
std::optional<FullDiskAccessAuthorizer> liveInstance;

} // namespace

FullDiskAccessAuthorizer::FullDiskAccessAuthorizer()
    : FullDiskAccessAuthorizer(
          []() -> QCoro::Task<FullDiskAccessStatus> { co_return FullDiskAccessStatus::notDetermined; },
          []() -> QCoro::Task<void> { co_return; },
          []() -> QCoro::AsyncGenerator<FullDiskAccessStatus> { co_return; }) {}

FullDiskAccessAuthorizer::FullDiskAccessAuthorizer(StatusOperation authorizationStatus,
                                                   RequestOperation requestAuthorization,
                                                   ObserveOperation observeAuthorizationStatus)
    : _authorizationStatus(std::move(authorizationStatus)),
      _requestAuthorization(std::move(requestAuthorization)),
      _observeAuthorizationStatus(std::move(observeAuthorizationStatus)) {}

QCoro::Task<FullDiskAccessStatus> FullDiskAccessAuthorizer::authorizationStatus() const {
    return _authorizationStatus();
}

QCoro::Task<void> FullDiskAccessAuthorizer::requestAuthorization() const {
    return _requestAuthorization();
}

QCoro::AsyncGenerator<FullDiskAccessStatus> FullDiskAccessAuthorizer::observeAuthorizationStatus() const {
    return _observeAuthorizationStatus();
}

FullDiskAccessAuthorizer FullDiskAccessAuthorizer::makeLive(Probe probe,
                                                            std::chrono::milliseconds pollInterval) {
    return FullDiskAccessAuthorizer(
        [probe] { return probeOnPool(probe); }, [] { return openPrivacySettings(); },
        [probe, pollInterval]() -> QCoro::AsyncGenerator<FullDiskAccessStatus> {
            auto channel = std::make_shared<StatusChannel>();
            // Started now, not when the stream is first read, and never awaited.
            [[maybe_unused]] auto poller = pollAuthorizationStatus(channel, probe, pollInterval);
            return readChannel(std::move(channel));
        });
}

FullDiskAccessAuthorizer FullDiskAccessAuthorizer::live() {
    std::lock_guard lock(liveMutex);
    if (!liveInstance)
        liveInstance =
            makeLive([] { return PermissionChecker::checkFullDiskAccess(); }, std::chrono::seconds(1));
    return *liveInstance;
}

void FullDiskAccessAuthorizer::setLive(FullDiskAccessAuthorizer authorizer) {
    std::lock_guard lock(liveMutex);
    liveInstance = std::move(authorizer);
}
