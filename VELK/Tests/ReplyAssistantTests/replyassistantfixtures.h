#pragma once

#include "aireplyoption.h"
#include "chatclient.h"
#include "conversationstyle.h"
#include "draftrequests.h"
#include "groupingfixtures.h"
#include "messagegroupsfetcher.h"
#include "mixpanelclient.h"
#include "workspace.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

// Shared pieces of the reply assistant's tests: a grouping service over a reader
// the test sets and an address book of known senders, a chat service whose
// answers the test releases one by one, and recording analytics and workspace.
namespace ReplyAssistantFixtures {

// One request to the fake chat service. It answers when released.
class ChatRequest : public QObject {
    Q_OBJECT
public:
    QString sender;
    ConversationStyle style = ConversationStyle::friendly;
    QList<Message> messages;
    QList<AIReplyOption> answer;
    bool fails = false;
    bool released = false;

    void release();

Q_SIGNALS:
    void releasedChanged();
};

// Holds the reader's answers while `hold` is set, until released.
class FetchGate : public QObject {
    Q_OBJECT
public:
    bool hold = false;
    void release();

Q_SIGNALS:
    void released();
};

// A chat service that records every request. By default each one answers at
// once with three options naming the sender and style; with `holdAnswers` set,
// a request waits until the test releases it.
class FakeChatService {
public:
    bool holdAnswers = false;
    bool failRequests = false;
    QList<std::shared_ptr<ChatRequest>> requests;

    [[nodiscard]] ChatClient client(std::shared_ptr<FakeChatService> self) const;
    [[nodiscard]] QStringList requestedSenders() const;
    static QList<AIReplyOption> optionsFor(const QString& sender, ConversationStyle style);
};

// Every tracked event, with its properties.
struct TrackedEvents {
    QList<QPair<QString, QJsonObject>> events;
};
MixpanelClient recordingMixpanel(std::shared_ptr<TrackedEvents> events);

// The fake reader, answering only once the gate lets it.
MessagesFetcher gatedReader(std::shared_ptr<GroupingFixtures::FakeReader> reader,
                            std::shared_ptr<FetchGate> gate);

// Senders of the address book the fixture writes.
inline const QString kAda = QStringLiteral("+15555550100");
inline const QString kBob = QStringLiteral("+15555550111");
inline const QString kCyd = QStringLiteral("+15555550122");
inline const QString kDee = QStringLiteral("+15555550133");
inline const QString kEve = QStringLiteral("+15555550144");

// The services every reply assistant test runs against, installed in the
// registry while the fixture lives.
struct Services {
    TestSupport::ScopedHome home;
    std::shared_ptr<GroupingFixtures::FakeReader> reader = std::make_shared<GroupingFixtures::FakeReader>();
    std::shared_ptr<FetchGate> fetchGate = std::make_shared<FetchGate>();
    Dependencies::Override<MessagesFetcherKey> readerOverride{gatedReader(reader, fetchGate)};
    std::unique_ptr<MessageGroupsFetcher> fetcher;
    std::unique_ptr<Dependencies::Override<MessageGroupsFetcherDependency>> fetcherOverride;
    std::shared_ptr<FakeChatService> chat = std::make_shared<FakeChatService>();
    Dependencies::Override<ChatClientKey> chatOverride{chat->client(chat)};
    // Requests a test leaves unanswered serve no later test.
    Dependencies::Override<DraftRequestsKey> draftRequestsOverride{std::make_shared<DraftRequests>()};
    std::shared_ptr<TrackedEvents> tracked = std::make_shared<TrackedEvents>();
    Dependencies::Override<MixpanelKey> mixpanelOverride{recordingMixpanel(tracked)};
    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
    Dependencies::Override<WorkspaceKey> workspaceOverride{workspace};

    Services();
    ~Services();

    // The reader's answer from now on: one message per entry, dated at `date`.
    void setMessages(const QList<Message>& messages);
    // Fetches now and waits for the list to be published.
    void fetch();
};

} // namespace ReplyAssistantFixtures
