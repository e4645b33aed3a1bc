#pragma once

#include "defaultsclient.h"
#include "messagegroup.h"

#include <QCoroTask>
#include <QList>

#include <functional>

// Keeps the list of message groups in the settings (key "messageGroups").
//
// Every operation leaves the caller's thread and runs on one serial worker, in the
// order the operations were called: a read-modify-write (insert, delete) never
// interleaves with another operation, and of two saves the later one always lands
// last. The awaiting coroutine resumes on its own thread.
struct PersistenceClient {
    std::function<QCoro::Task<QList<MessageGroup>>()> fetchMessageGroups;
    // Appends the group, also when one with the same id is stored; answers the new list.
    std::function<QCoro::Task<QList<MessageGroup>>(MessageGroup)> insertMessageGroup;
    // Removes every group with the given group's id; answers the new list.
    std::function<QCoro::Task<QList<MessageGroup>>(MessageGroup)> deleteMessageGroup;
    // Replaces the stored list.
    std::function<QCoro::Task<void>(QList<MessageGroup>)> saveMessageGroups;

    // The process's one client over the registry's settings client, built on first use.
    static PersistenceClient live();
};

#ifndef Q_MOC_RUN
// The registry key `persistenceClient`: the live client in every context.
struct PersistenceClientKey {
    using Value = PersistenceClient;
    static constexpr const char* name = "persistenceClient";
    static Value liveValue() { return PersistenceClient::live(); }
};
#endif
