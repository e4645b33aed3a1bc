/*
 * Drives the Messages tab's state from the shared fetcher. Fetched groups are sorted and stored,
 * each stored list is saved asynchronously, and only a finished save turns the state into that
 * list and recomputes the missed-message counts. Dismissals filter the shown list. A failed fetch
 * or save turns the state into an error. Changing the sort option re-sorts, and changing the day
 * count refetches. States compare by kind first, then only by the field that kind uses.
 */
#include "messagesviewmodel.h"

#include "appsettingkeys.h"
#include "console.h"
#include "contactstore.h"
#include "date.h"
#include "messagegroupsorter.h"
#include "observation.h"
#include "tasks.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

bool operator==(const MessagesViewModel::State& a, const MessagesViewModel::State& b) {
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case MessagesViewModel::State::Kind::messages:
        return a.groups == b.groups;
    case MessagesViewModel::State::Kind::error:
        return a.error == b.error;
    case MessagesViewModel::State::Kind::loading:
        return true;
    }
    // Reached only for a kind outside the enum.
    return false;
}

MessagesViewModel::MessagesViewModel(QObject* parent)
    : QObject(parent), m_persistenceClient(Dependencies::get<PersistenceClientKey>()),
      m_defaults(Dependencies::get<DefaultsKey>()),
      m_messageGroupsFetcher(Dependencies::get<MessageGroupsFetcherDependency>()) {
    // Every new model writes back the option it read.
    setSortOption(m_defaults->get(SettingKeys::sortOption()));

    // Sorting happens as the fetcher's groups arrive, using the sort option current at that
    // moment.
    subscribe(m_messageGroupsFetcher, &MessageGroupsFetcher::messageGroups,
              &MessageGroupsFetcher::messageGroupsChanged, this, [this](const QList<MessageGroup>& groups) {
                  setMessageGroups(MessageGroupSorter::sort(groups, m_sortOption));
              });
    // Every list is saved one turn of the event loop later; the save decides the state.
    subscribe(this, &MessagesViewModel::messageGroups, &MessagesViewModel::messageGroupsChanged, this,
              [this](const QList<MessageGroup>& groups) {
                  // The groups are captured by value, so each save works on the list as it was
                  // when emitted.
                  startTask(this, [this, groups] { return persist(groups); });
              });
    subscribe(m_messageGroupsFetcher, &MessageGroupsFetcher::dismissedGroups,
              &MessageGroupsFetcher::dismissedGroupsChanged, this,
              [this](const QSet<QString>& senders) { removeDismissedGroups(senders); });
    // The fetcher keeps its last groups when a fetch fails; the tab says so, and
    // the counts stay those of the last list that was saved.
    connect(m_messageGroupsFetcher, &MessageGroupsFetcher::fetchFailed, this,
            [this](const QString& description) {
                setState(State::failure(Error{QStringLiteral("VELK.MessageGroupsFetcher"), 1, description}));
            });
}

void MessagesViewModel::setMessageGroups(QList<MessageGroup> groups) {
    m_messageGroups = std::move(groups);
    Q_EMIT messageGroupsChanged();
}

void MessagesViewModel::setState(State state) {
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void MessagesViewModel::setSortOption(SortOption option) {
    m_sortOption = option;
    Q_EMIT sortOptionChanged();
    m_defaults->set(option, SettingKeys::sortOption());
    // Only a state already showing messages is re-sorted; a loading or error state has no groups
    // to sort.
    sortMessageGroups();
}

void MessagesViewModel::sortMessageGroups() {
    if (m_state.kind != State::Kind::messages)
        return;
    setState(State::messages(MessageGroupSorter::sort(m_state.groups, m_sortOption)));
}

void MessagesViewModel::setDaysToFetch(std::int64_t days) {
    m_daysToFetch = days;
    Q_EMIT daysToFetchChanged();
    // The model keeps the raw value, zero or negative included, but the fetcher is never asked for
    // fewer than one day: 0 becomes 1, 5 stays 5.
    m_messageGroupsFetcher->setDaysToFetch(std::max<std::int64_t>(days, 1));
    loadMessageGroups();
}

void MessagesViewModel::loadMessageGroups() {
    MessageGroupsFetcher* fetcher = m_messageGroupsFetcher;
    // The task runs with the fetcher as context, not this model; its results come back only
    // through the subscriptions set up in the constructor.
    startTask(fetcher, [fetcher] { return fetcher->fetchMessageGroups(); });
}

QCoro::Task<void> MessagesViewModel::persist(QList<MessageGroup> groups) {
    // A save may end after this model is gone; then there is no state to set.
    const QPointer<MessagesViewModel> self(this);
    try {
        auto save = m_persistenceClient.saveMessageGroups(groups);
        co_await save;
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        setState(State::failure(
            Error{QStringLiteral("VELK.PersistenceClient"), 1, QString::fromUtf8(error.what())}));
        co_return;
    }
    if (!self)
        co_return;
    // The state takes m_messageGroups as it is now, which may be newer than the saved groups if
    // another list arrived during the save; the counts use the saved list.
    setState(State::messages(m_messageGroups));
    updateStatistics(groups);
}

void MessagesViewModel::updateStatistics(const QList<MessageGroup>& groups) {
    const Date now = Date::now();
    // The cutoffs are 24 hours (86400 s) and 7 days (604800 s) before now.
    const Date dayCutoff = now.addingTimeInterval(-86400.0);
    const Date weekCutoff = now.addingTimeInterval(-604800.0);
    const auto countAfter = [&groups](Date cutoff) {
        std::int64_t count = 0;
        for (const MessageGroup& group : groups)
            count += std::count_if(group.messages.begin(), group.messages.end(),
                                   [cutoff](const Message& m) { return m.date > cutoff; });
        return count;
    };

    m_missedMessagesLast24Hours = countAfter(dayCutoff);
    Q_EMIT missedMessagesLast24HoursChanged();
    m_missedMessagesLastWeek = countAfter(weekCutoff);
    Q_EMIT missedMessagesLastWeekChanged();
    // The week contains the day, so the last day's messages count twice here.
    m_totalMissedMessages = m_missedMessagesLast24Hours + m_missedMessagesLastWeek;
    Q_EMIT totalMissedMessagesChanged();
    QSet<QString> senders;
    for (const MessageGroup& group : groups)
        senders.insert(group.sender);
    // Groups sharing a sender count once: three groups from two senders give 2.
    m_totalSenders = senders.size();
    Q_EMIT totalSendersChanged();
}

void MessagesViewModel::removeDismissedGroups(const QSet<QString>& senders) {
    // Dismissals that arrive while loading or failed are not kept by this model; the filter
    // applies only to a list already shown.
    if (m_state.kind != State::Kind::messages)
        return;
    QList<MessageGroup> kept = m_state.groups;
    kept.removeIf([&senders](const MessageGroup& group) { return senders.contains(group.sender); });
    setState(State::messages(std::move(kept)));
}

void MessagesViewModel::requestContactsAccess() {
    // Runs with this model as context. The outcome is only printed, as true, false or the error's
    // text, and no model state changes.
    startTask(this, []() -> QCoro::Task<void> {
        try {
            auto request = Contacts::ContactStore().requestAccess();
            co_await request;
        } catch (const std::exception& error) {
            printLine(QString::fromUtf8(error.what()));
            co_return;
        }
        const bool authorized =
            Contacts::ContactStore::authorizationStatus() == Contacts::AuthorizationStatus::authorized;
        printLine(authorized ? QStringLiteral("true") : QStringLiteral("false"));
    });
}
