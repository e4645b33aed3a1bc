#pragma once

#include "messagegroup.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The hive's groups as QML lists them: one row per group, in the view model's
// order. Every new list replaces the rows (each fetch makes new groups).
class HiveGroupListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The hive's view model makes its list of groups.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        GroupIdRole = Qt::UserRole + 1,
        SenderRole,
        HasContactRole,
        ContactNameRole,
        PhoneNumberRole,
        ContactImageRole,
        MessageCountRole,
    };
    Q_ENUM(Role)

    explicit HiveGroupListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setGroups(const QList<MessageGroup>& groups);
    [[nodiscard]] const QList<MessageGroup>& groups() const { return m_groups; }
    [[nodiscard]] int count() const { return static_cast<int>(m_groups.size()); }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<MessageGroup> m_groups;
};
