#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class QHttpServer;

// Answers chat-completion requests with drafted replies made up on the spot from
// the last message of the conversation: enough for the application to show
// plausible drafts without a real service. Any bearer token is accepted.
class FakeChatService : public QObject {
    Q_OBJECT
public:
    explicit FakeChatService(QObject* parent = nullptr);
    ~FakeChatService() override;

    // Listens on 127.0.0.1 (port 0: any free one); false when the port is taken.
    bool listen(quint16 port = 0);
    // The base URL to give the application ("http://127.0.0.1:<port>/v1").
    [[nodiscard]] QUrl baseURL() const;
    // Called with the body of every request, before it is answered.
    void setRecorder(std::function<void(const QByteArray& body)> recorder) {
        m_recorder = std::move(recorder);
    }

    // The answer to one request body: the completion, or an error object and status.
    struct Answer {
        int status = 200;
        QJsonObject body;
    };
    [[nodiscard]] static Answer answer(const QByteArray& requestBody);

private:
    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
    std::function<void(const QByteArray&)> m_recorder;
};
