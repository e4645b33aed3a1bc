#pragma once

#include "defaultsclient.h"
#include "messagegroup.h"
#include "messagegroupsfetcher.h"
#include "persistenceclient.h"
#include "sortoption.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>

// The model behind the list tab and the tray count: the fetcher's groups sorted by
// the user's option, what the tab shows (loading, the list, or an error: of a save
// or of a fetch), the counts of waiting messages and senders, and the slider's
// number of days.
class MessagesViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("MessagesViewModel is made by the application")
    Q_PROPERTY(qint64 totalSenders READ totalSenders NOTIFY totalSendersChanged)
    Q_PROPERTY(qint64 daysToFetch READ daysToFetch WRITE setDaysToFetch NOTIFY daysToFetchChanged)
    // The sort option's raw value, for the reply list's order.
    Q_PROPERTY(QString sortOptionRawValue READ sortOptionRawValue NOTIFY sortOptionChanged)
public:
    // A failure as the list tab shows it: its domain, code and description.
    struct Error {
        QString domain;
        int code = 0;
        QString localizedDescription;
        friend bool operator==(const Error&, const Error&) = default;
    };

    // What the list tab shows.
    struct State {
        enum class Kind { messages, error, loading };
        Kind kind = Kind::loading;
        QList<MessageGroup> groups; // messages
        Error error;                // error

        static State messages(QList<MessageGroup> groups) { return {Kind::messages, std::move(groups), {}}; }
        static State failure(Error error) { return {Kind::error, {}, std::move(error)}; }
        static State loading() { return {}; }

        // Equal cases with equal payloads; groups compare by identifier, position by position.
        friend bool operator==(const State& a, const State& b);
    };

    explicit MessagesViewModel(QObject* parent = nullptr);

    [[nodiscard]] const QList<MessageGroup>& messageGroups() const { return m_messageGroups; }
    [[nodiscard]] const State& state() const { return m_state; }
    [[nodiscard]] std::int64_t missedMessagesLast24Hours() const { return m_missedMessagesLast24Hours; }
    [[nodiscard]] std::int64_t missedMessagesLastWeek() const { return m_missedMessagesLastWeek; }
    [[nodiscard]] std::int64_t totalMissedMessages() const { return m_totalMissedMessages; }
    [[nodiscard]] std::int64_t totalSenders() const { return m_totalSenders; }

    [[nodiscard]] SortOption sortOption() const { return m_sortOption; }
    [[nodiscard]] QString sortOptionRawValue() const { return m_sortOption.rawValue(); }
    // Stores and writes the option, and re-sorts the list the tab shows.
    void setSortOption(SortOption option);

    [[nodiscard]] std::int64_t daysToFetch() const { return m_daysToFetch; }
    // Keeps the value as given, hands the fetcher at least 1 and fetches.
    void setDaysToFetch(std::int64_t days);

    // Starts one fetch of the shared fetcher.
    Q_INVOKABLE void loadMessageGroups();
    // Asks for address-book access and prints "true" or "false" for the outcome.
    void requestContactsAccess();

Q_SIGNALS:
    void messageGroupsChanged();
    void stateChanged();
    void missedMessagesLast24HoursChanged();
    void missedMessagesLastWeekChanged();
    void totalMissedMessagesChanged();
    void totalSendersChanged();
    void sortOptionChanged();
    void daysToFetchChanged();

private:
    void setMessageGroups(QList<MessageGroup> groups);
    void setState(State state);
    void sortMessageGroups();
    QCoro::Task<void> persist(QList<MessageGroup> groups);
    void updateStatistics(const QList<MessageGroup>& groups);
    void removeDismissedGroups(const QSet<QString>& senders);

    QList<MessageGroup> m_messageGroups;
    State m_state;
    std::int64_t m_missedMessagesLast24Hours = 0;
    std::int64_t m_missedMessagesLastWeek = 0;
    std::int64_t m_totalMissedMessages = 0;
    std::int64_t m_totalSenders = 0;
    SortOption m_sortOption = SortOption::alphabetical;
    std::int64_t m_daysToFetch = 3;
    PersistenceClient m_persistenceClient;
    std::shared_ptr<const DefaultsProtocol> m_defaults;
    MessageGroupsFetcher* m_messageGroupsFetcher;
};
