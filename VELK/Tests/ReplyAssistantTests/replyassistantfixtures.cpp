/*
 * Supplies the fakes the reply-assistant tests install in the registry. The first is a message
 * reader whose read-unreplied fetch can be held by a FetchGate. The second is a chat client that
 * records each call as a ChatRequest, which either answers with canned options, waits for release
 * or throws. The third is an analytics client that appends every tracked event to a shared list.
 * Services builds all of these, writes an address book under a scoped home and creates the
 * message-groups fetcher behind a registry override. Tests set the gate or chat flags before
 * acting, then call release() to let a held coroutine go on.
 */
#include "replyassistantfixtures.h"

#include "defaultsclient.h"

#include <QCoroSignal>

namespace ReplyAssistantFixtures {

// The flag is set before the signal, so a request created after release, or one that checks
// `released` first, does not wait for a signal that has already gone out.
void ChatRequest::release() {
    released = true;
    Q_EMIT releasedChanged();
}

// Clearing `hold` first lets fetches started after the release go straight through. Fetches
// already waiting resume on the signal.
void FetchGate::release() {
    hold = false;
    Q_EMIT released();
}

namespace {

// `hold` is read once, when the fetch starts; a waiting fetch does not check it again after the
// signal. Only after that does it call the wrapped fetch, so the reader sees the request no sooner
// than the release.
QCoro::Task<QList<Message>> gatedFetch(std::function<MessagesFetcher::Fetch(std::int64_t)> answer,
                                       std::shared_ptr<FetchGate> gate, std::int64_t days) {
    if (gate->hold)
        co_await qCoro(gate.get(), &FetchGate::released);
    auto fetch = answer(days);
    co_return co_await fetch;
}

} // namespace

MessagesFetcher gatedReader(std::shared_ptr<GroupingFixtures::FakeReader> reader,
                            std::shared_ptr<FetchGate> gate) {
    MessagesFetcher fetcher = GroupingFixtures::makeFetcher(reader);
    auto answer = fetcher._fetchReadUnreplied;
    // Only the read-unreplied fetch is wrapped; the fetcher's other members keep the reader's
    // behaviour. The lambda holds the gate through its shared pointer.
    fetcher._fetchReadUnreplied = [answer, gate](std::int64_t days) {
        return gatedFetch(answer, gate, days);
    };
    return fetcher;
}

namespace {

// The caller passes `hold` when the request is made, so changing holdAnswers later has no effect
// on it. A failing request throws only after it is released, or at once when not held.
QCoro::Task<QList<AIReplyOption>> answer(std::shared_ptr<ChatRequest> request, bool hold) {
    if (hold && !request->released)
        co_await qCoro(request.get(), &ChatRequest::releasedChanged);
    if (request->fails)
        throw std::runtime_error("The chat service is not reachable");
    co_return request->answer;
}

} // namespace

ChatClient FakeChatService::client(std::shared_ptr<FakeChatService> self) const {
    ChatClient client = ChatClient::test();
    // Each call records its request before returning the task, so `requests` grows even if the
    // task is never awaited. An empty message list gives an empty sender. failRequests and
    // holdAnswers are read per call.
    client.generateReplyOptions = [self](QList<Message> messages,
                                         ConversationStyle style) -> QCoro::Task<QList<AIReplyOption>> {
        auto request = std::make_shared<ChatRequest>();
        request->sender = messages.isEmpty() ? QString() : messages.first().sender;
        request->style = style;
        request->messages = messages;
        request->answer = optionsFor(request->sender, style);
        request->fails = self->failRequests;
        self->requests.append(request);
        return answer(request, self->holdAnswers);
    };
    return client;
}

QStringList FakeChatService::requestedSenders() const {
    QStringList senders;
    for (const auto& request : requests)
        senders.append(request->sender);
    return senders;
}

QList<AIReplyOption> FakeChatService::optionsFor(const QString& sender, ConversationStyle style) {
    const QString tone = caseName(style);
    return {
        AIReplyOption(QStringLiteral("Say yes"), QStringLiteral("Yes, %1 (%2)").arg(sender, tone)),
        AIReplyOption(QStringLiteral("Say later"), QStringLiteral("Later, %1 (%2)").arg(sender, tone)),
        AIReplyOption(QStringLiteral("Say no"), QStringLiteral("No, %1 (%2)").arg(sender, tone)),
    };
}

MixpanelClient recordingMixpanel(std::shared_ptr<TrackedEvents> events) {
    MixpanelClient client;
    client.initialize = [] {};
    // A track call without properties is stored with an empty JSON object.
    client.track = [events](const QString& event, const std::optional<Analytics::Properties>& properties) {
        events->events.append({event, properties.value_or(QJsonObject())});
    };
    client.time = [](const QString&) {};
    return client;
}

Services::Services() {
    // Defaults are cleared first so no earlier test's settings reach the fetcher built below.
    Dependencies::get<DefaultsKey>()->removeAll();
    using GroupingFixtures::card;
    GroupingFixtures::writeAddressBook(home, card("Ada", "Lovelace", kAda) + card("Bob", "Stone", kBob) +
                                                 card("Cyd", "Charisse", kCyd) + card("Dee", "Dee", kDee) +
                                                 card("Eve", "Arden", kEve));
    home.makePath(QStringLiteral("Library/Messages"));
    fetcher = std::make_unique<MessageGroupsFetcher>(QStringLiteral("~/Library/Messages/"), 0.05);
    // The registry override holds only the raw fetcher pointer. This is why the destructor drops
    // the override before the fetcher.
    fetcherOverride = std::make_unique<Dependencies::Override<MessageGroupsFetcherDependency>>(fetcher.get());
}

Services::~Services() {
    fetcherOverride.reset();
    fetcher.reset();
}

void Services::setMessages(const QList<Message>& messages) {
    // The day count is ignored: every fetch after this call returns the same list.
    reader->answer = [messages](std::int64_t) { return messages; };
}

void Services::fetch() {
    // Blocks until the fetcher's task completes.
    TestSupport::await(fetcher->fetchMessageGroups());
}

} // namespace ReplyAssistantFixtures
