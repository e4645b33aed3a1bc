#include "persistenceclient.h"

#include "appsettingkeys.h"
#include "dependencies.h"

#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent>

#include <memory>

namespace {

// What the four operations share: the settings client, read from the registry
// each time an operation runs, and the serial worker they all run on.
struct SharedState {
    SharedState() { worker.setMaxThreadCount(1); }

    Dependency<DefaultsKey> defaults;
    QThreadPool worker;
};

// The work of each operation, run on the worker in call order.
QList<MessageGroup> readGroups(const SharedState& state) {
    return state.defaults()->get(SettingKeys::messageGroups());
}

QList<MessageGroup> appendGroup(const SharedState& state, const MessageGroup& group) {
    const auto defaults = state.defaults();
    QList<MessageGroup> groups = defaults->get(SettingKeys::messageGroups());
    groups.append(group);
    defaults->set(groups, SettingKeys::messageGroups());
    return groups;
}

QList<MessageGroup> removeGroup(const SharedState& state, const MessageGroup& group) {
    const auto defaults = state.defaults();
    QList<MessageGroup> groups = defaults->get(SettingKeys::messageGroups());
    groups.removeIf([&group](const MessageGroup& stored) { return stored.id == group.id; });
    defaults->set(groups, SettingKeys::messageGroups());
    return groups;
}

void writeGroups(const SharedState& state, const QList<MessageGroup>& groups) {
    state.defaults()->set(groups, SettingKeys::messageGroups());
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
        return PersistenceClient{
            [state] {
                return awaitGroups(state, QtConcurrent::run(&state->worker, readGroups, std::cref(*state)));
            },
            [state](MessageGroup group) {
                return awaitGroups(state, QtConcurrent::run(&state->worker, appendGroup, std::cref(*state),
                                                            std::move(group)));
            },
            [state](MessageGroup group) {
                return awaitGroups(state, QtConcurrent::run(&state->worker, removeGroup, std::cref(*state),
                                                            std::move(group)));
            },
            [state](QList<MessageGroup> groups) {
                return awaitDone(state, QtConcurrent::run(&state->worker, writeGroups, std::cref(*state),
                                                          std::move(groups)));
            },
        };
    }();
    return client;
}
