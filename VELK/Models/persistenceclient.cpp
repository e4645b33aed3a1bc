#include "persistenceclient.h"

#include "appsettingkeys.h"
#include "dependencies.h"
#include "unfinishedwork.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// The stored form of the list, one JSON text per group, read as it is: comparing it
// costs nothing when it is still the very value the last save stored.
const Defaults::Key<QStringList>& storedTexts() {
    static const Defaults::Key<QStringList> key(SettingKeys::messageGroups().name(), {});
    return key;
}

// What the four operations share: the settings client, read from the registry
// each time an operation runs, and the serial worker they all run on.
struct SharedState {
    SharedState() { worker.setMaxThreadCount(1); }

    Dependency<DefaultsKey> defaults;
    QThreadPool worker;

    // Whether the save asked for last was replaced by the next operation, itself a
    // save, before anything could read it: then it need not be written at all.
    std::mutex mutex;
    std::shared_ptr<std::atomic<bool>> lastSaveReplaced;

    // The worker's own: the list the last write stored, and that write's stored form.
    std::optional<QList<MessageGroup>> written;
    QStringList writtenTexts;

    // Notes an operation as it is asked for; a save gets the flag that tells it it was replaced.
    std::shared_ptr<const std::atomic<bool>> ask(bool save) {
        std::lock_guard lock(mutex);
        if (save && lastSaveReplaced)
            *lastSaveReplaced = true;
        lastSaveReplaced = save ? std::make_shared<std::atomic<bool>>(false) : nullptr;
        return lastSaveReplaced;
    }
};

bool sameMessage(const Message& a, const Message& b) {
    return a.id == b.id && a.attributedBody == b.attributedBody && a.handleID == b.handleID &&
           a.date == b.date && a.seenDate == b.seenDate && a.sender == b.sender &&
           a.chatIdentifier == b.chatIdentifier && a.displayName == b.displayName && a.isSent == b.isSent &&
           a.associatedMessageType == b.associatedMessageType;
}

// Whether two lists hold the same groups in the same order, whatever their
// identifiers: every fetch makes new ones for the same conversations.
bool sameConversations(const QList<MessageGroup>& a, const QList<MessageGroup>& b) {
    const auto sameContact = [](const std::optional<Contact>& x, const std::optional<Contact>& y) {
        return x.has_value() == y.has_value() &&
               (!x || (x->name == y->name && x->phoneNumber == y->phoneNumber));
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](const MessageGroup& x, const MessageGroup& y) {
                          return x.sender == y.sender && sameContact(x.contact, y.contact) &&
                                 std::equal(x.messages.begin(), x.messages.end(), y.messages.begin(),
                                            y.messages.end(), sameMessage);
                      });
}

// Stores the list in its stored form and remembers both.
void store(SharedState& state, const std::shared_ptr<const DefaultsProtocol>& defaults,
           const QList<MessageGroup>& groups) {
    QStringList texts = Defaults::Storage<QList<MessageGroup>>::toStored(groups).toStringList();
    defaults->set(texts, storedTexts());
    state.written = groups;
    state.writtenTexts = std::move(texts);
}

// The work of each operation, run on the worker in call order.
QList<MessageGroup> readGroups(const SharedState& state) {
    const UnfinishedWork running;
    return state.defaults()->get(SettingKeys::messageGroups());
}

QList<MessageGroup> appendGroup(SharedState& state, const MessageGroup& group) {
    const UnfinishedWork running;
    const auto defaults = state.defaults();
    QList<MessageGroup> groups = defaults->get(SettingKeys::messageGroups());
    groups.append(group);
    store(state, defaults, groups);
    return groups;
}

QList<MessageGroup> removeGroup(SharedState& state, const MessageGroup& group) {
    const UnfinishedWork running;
    const auto defaults = state.defaults();
    QList<MessageGroup> groups = defaults->get(SettingKeys::messageGroups());
    groups.removeIf([&group](const MessageGroup& stored) { return stored.id == group.id; });
    store(state, defaults, groups);
    return groups;
}

// A list that will be replaced before anything reads it, or that holds the same
// conversations as the list still stored, is not written: rewriting it only costs.
void writeGroups(SharedState& state, const QList<MessageGroup>& groups,
                 const std::shared_ptr<const std::atomic<bool>>& replaced) {
    const UnfinishedWork running;
    if (*replaced)
        return;
    const auto defaults = state.defaults();
    if (state.written && sameConversations(*state.written, groups) &&
        defaults->get(storedTexts()) == state.writtenTexts)
        return;
    store(state, defaults, groups);
}

// Free coroutines, not capturing lambdas: a coroutine's frame keeps its parameters,
// while a lambda's captures die with the closure, which a caller may drop while the
// operation is still running. The future is a named local: the compiler mishandles
// temporaries inside a co_await expression.
QCoro::Task<QList<MessageGroup>> awaitGroups(std::shared_ptr<SharedState> /*keepAlive*/,
                                             QFuture<QList<MessageGroup>> future) {
    QList<MessageGroup> groups = co_await future;
    co_return groups;
}

QCoro::Task<void> awaitDone(std::shared_ptr<SharedState> /*keepAlive*/, QFuture<void> future) {
    co_await future;
}

} // namespace

PersistenceClient PersistenceClient::live() {
    // The state is kept alive by every operation still under way, also past the client.
    static const PersistenceClient client = [] {
        const auto state = std::make_shared<SharedState>();
        // The settings the worker stores into are gone once the process has ended:
        // the save under way (the last list, those before it are replaced) is let end
        // first.
        if (QCoreApplication* application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                             [state] { state->worker.waitForDone(1000); });
        return PersistenceClient{
            [state] {
                state->ask(false);
                return awaitGroups(state, QtConcurrent::run(&state->worker, readGroups, std::cref(*state)));
            },
            [state](MessageGroup group) {
                state->ask(false);
                return awaitGroups(state, QtConcurrent::run(&state->worker, appendGroup, std::ref(*state),
                                                            std::move(group)));
            },
            [state](MessageGroup group) {
                state->ask(false);
                return awaitGroups(state, QtConcurrent::run(&state->worker, removeGroup, std::ref(*state),
                                                            std::move(group)));
            },
            [state](QList<MessageGroup> groups) {
                auto replaced = state->ask(true);
                return awaitDone(state, QtConcurrent::run(&state->worker, writeGroups, std::ref(*state),
                                                          std::move(groups), std::move(replaced)));
            },
        };
    }();
    return client;
}
