#pragma once

#include "chat.h"
#include "defaults.h"

#include <QCoroTask>
#include <QUrl>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

// A client of a chat-completions service over HTTP. Each client carries its own
// connection state; a caller may make one per request.
namespace OpenAI {

// Where the service lives; any compatible service will do.
[[nodiscard]] const Defaults::Key<QUrl>& baseURLKey();

struct Configuration {
    QString token;                              // sent as a bearer token
    QUrl baseURL = Defaults::get(baseURLKey()); // "/chat/completions" is appended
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

    // Sends one request and answers the chat result. Throws ServiceError. The
    // service must outlive the task.
    QCoro::Task<ChatResult> chats(ChatQuery query);

    [[nodiscard]] const Configuration& configuration() const { return m_configuration; }

private:
    Configuration m_configuration;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace OpenAI
