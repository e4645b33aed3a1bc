/*
 * Turns each list the groups fetcher publishes into the list the hive shows. Groups with the same
 * group key are cut to their first copy, then the rest are ordered. The first order is kept as a
 * list of keys, so later lists put known groups in their old places and add new ones after them.
 * dismiss hands a group's message ids to the fetcher and drops its key, so if that group comes
 * back it is placed with the new ones.
 */
#include "hiveviewmodel.h"

#include "observation.h"

#include <QSet>

#include <algorithm>
#include <map>

HiveViewModel::HiveViewModel(QObject* parent)
    : QObject(parent), m_messageGroupsFetcher(Dependencies::get<MessageGroupsFetcherDependency>()),
      m_messagesFetcher(Dependencies::get<MessagesFetcherKey>()) {
    subscribe(m_messageGroupsFetcher, &MessageGroupsFetcher::messageGroups,
              &MessageGroupsFetcher::messageGroupsChanged, this, [this](const QList<MessageGroup>& groups) {
                  setMessageGroups(sortGroups(dedupeGroups(groups)));
              });
}

void HiveViewModel::setMessageGroups(QList<MessageGroup> groups) {
    m_messageGroups = std::move(groups);
    Q_EMIT messageGroupsChanged();
}

// For example, sender "a" with messages 3 and 7 gives "a_3_7"; the same messages in another order
// give another key.
QString HiveViewModel::groupKey(const MessageGroup& group) {
    QString key = group.sender;
    for (const Message& message : group.messages)
        key += QLatin1Char('_') + QString::number(message.id);
    return key;
}

// The first group with a given key is kept and later ones are skipped; the order of the kept
// groups does not change.
QList<MessageGroup> HiveViewModel::dedupeGroups(const QList<MessageGroup>& groups) {
    QSet<QString> seen;
    QList<MessageGroup> result;
    for (const MessageGroup& group : groups) {
        const QString key = groupKey(group);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result.append(group);
    }
    return result;
}

QList<MessageGroup> HiveViewModel::sortGroups(const QList<MessageGroup>& groups) {
    // An empty first list remembers nothing, so the next list is sorted afresh.
    if (m_initialSortOrder.isEmpty()) {
        QList<MessageGroup> sorted = groups;
        // The sort is stable, so groups with equal counts keep their input order: sizes 2, 5, 2
        // become 5, 2, 2.
        std::stable_sort(sorted.begin(), sorted.end(), [](const MessageGroup& a, const MessageGroup& b) {
            return a.messages.size() > b.messages.size();
        });
        for (const MessageGroup& group : sorted)
            m_initialSortOrder.append(groupKey(group));
        return sorted;
    }
    // Remembered groups by their first position, then the new ones in input order.
    std::multimap<qsizetype, MessageGroup> remembered;
    for (const MessageGroup& group : groups) {
        const qsizetype position = m_initialSortOrder.indexOf(groupKey(group));
        if (position >= 0)
            remembered.emplace(position, group);
    }
    QList<MessageGroup> result;
    for (const auto& [position, group] : remembered)
        result.append(group);
    result.append(newGroups(groups));
    return result;
}

QList<MessageGroup> HiveViewModel::newGroups(const QList<MessageGroup>& groups) const {
    QList<MessageGroup> result;
    for (const MessageGroup& group : groups) {
        if (!m_initialSortOrder.contains(groupKey(group)))
            result.append(group);
    }
    return result;
}

void HiveViewModel::dismiss(const MessageGroup& group) {
    QList<std::int64_t> ids;
    for (const Message& message : group.messages)
        ids.append(message.id);
    m_messageGroupsFetcher->dismissMessages(ids);
    // Without its key, a later list that still holds this group places it after the remembered
    // ones.
    m_initialSortOrder.removeAll(groupKey(group));
}
