#pragma once

#include "dependencies.h"
#include "messagegroup.h"
#include "messagegroupsfetcher.h"
#include "messagesfetcher.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The hive grid's order of the groups: the first non-empty list is ordered by the
// number of waiting messages, largest first, and that order is remembered by group
// key; later lists keep remembered groups in that order and put new ones after them.
class HiveViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the hive's view model.")
public:
    explicit HiveViewModel(QObject* parent = nullptr);

    [[nodiscard]] const QList<MessageGroup>& messageGroups() const { return m_messageGroups; }
    [[nodiscard]] MessageGroupsFetcher* messageGroupsFetcher() const { return m_messageGroupsFetcher; }
    [[nodiscard]] const MessagesFetcher& messagesFetcher() const { return m_messagesFetcher; }
    [[nodiscard]] const QStringList& initialSortOrder() const { return m_initialSortOrder; }

    // Dismisses the group's messages and forgets its place.
    void dismiss(const MessageGroup& group);

    // The sender and the group's message identifiers in order, joined by "_".
    [[nodiscard]] static QString groupKey(const MessageGroup& group);

Q_SIGNALS:
    void messageGroupsChanged();

private:
    void setMessageGroups(QList<MessageGroup> groups);
    [[nodiscard]] static QList<MessageGroup> dedupeGroups(const QList<MessageGroup>& groups);
    [[nodiscard]] QList<MessageGroup> sortGroups(const QList<MessageGroup>& groups);
    [[nodiscard]] QList<MessageGroup> newGroups(const QList<MessageGroup>& groups) const;

    QList<MessageGroup> m_messageGroups;
    MessageGroupsFetcher* m_messageGroupsFetcher;
    MessagesFetcher m_messagesFetcher;
    QStringList m_initialSortOrder;
};
