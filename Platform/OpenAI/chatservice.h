#pragma once

#include "chat.h"
#include "defaults.h"

#include <QCoroTask>
#include <QUrl>

#include <chrono>
#include <memory>

// A client of a chat-completions service over HTTP. A caller may make one per
// request: the clients of a thread share one network manager, and with it its
// connections and its one network thread.
namespace OpenAI {

class SharedNetwork;

// Where the service lives; any compatible service will do.
[[nodiscard]] const Defaults::Key<QUrl>& baseURLKey();
// The address the setting names: the public default when it is unset or empty,
// otherwise exactly what it says, parsed strictly, even when that is no address at
// all (a request to it then fails without sending anything).
[[nodiscard]] QUrl configuredBaseURL();

struct Configuration {
    QString token;                      // sent as a bearer token
    QUrl baseURL = configuredBaseURL(); // "/chat/completions" is appended
    // The whole request, from sending it to the last byte of the answer. A wait for
    // its turn among the thread's requests to the same origin does not count.
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};
    // Answers larger than this are refused rather than read into memory.
    qint64 maxResponseBytes = 16 * 1024 * 1024;
};

class ChatService {
public:
    explicit ChatService(Configuration configuration);
    ~ChatService();
    ChatService(const ChatService&) = delete;
    ChatService& operator=(const ChatService&) = delete;

    // Sends one request, once it is its turn, and answers the chat result. Throws
    // ServiceError. A service destroyed while requests run or wait ends them: they
    // fail as cancelled, and a waiting one is never sent.
    QCoro::Task<ChatResult> chats(ChatQuery query);

    [[nodiscard]] const Configuration& configuration() const { return m_configuration; }

private:
    Configuration m_configuration;
    // The thread's shared manager and its queues, held by the requests too, which
    // may outlive the service.
    std::shared_ptr<SharedNetwork> m_network;
    // Its end tells the running and the waiting requests that the service is gone.
    std::unique_ptr<QObject> m_lifetime;
};

} // namespace OpenAI
