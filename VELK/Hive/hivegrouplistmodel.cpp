/*
 * Exposes the view model's groups to QML, one row per group, with each role read straight from the
 * group and its optional contact. setGroups replaces the whole list under a model reset, so views
 * rebuild every delegate. countChanged follows only when the number of rows changed.
 */
#include "hivegrouplistmodel.h"

void HiveGroupListModel::setGroups(const QList<MessageGroup>& groups) {
    const int previousCount = count();
    beginResetModel();
    m_groups = groups;
    endResetModel();
    if (count() != previousCount)
        Q_EMIT countChanged();
}

int HiveGroupListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant HiveGroupListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // checkIndex above guarantees the row is in range, so at() needs no further guard.
    const MessageGroup& group = m_groups.at(index.row());
    switch (role) {
    case GroupIdRole:
        return group.id.toString(QUuid::WithoutBraces);
    case SenderRole:
        return group.sender;
    case HasContactRole:
        // Lets QML tell a group without a contact from one whose contact has an empty name, since
        // the name and phone roles return an empty string in both cases.
        return group.contact.has_value();
    case ContactNameRole:
        return group.contact ? group.contact->name : QString();
    case PhoneNumberRole:
        return group.contact ? group.contact->phoneNumber : QString();
    case ContactImageRole:
        // An empty picture where there is none, so a delegate's property always gets an image.
        return group.contact && group.contact->image ? *group.contact->image : QImage();
    case MessageCountRole:
        return static_cast<int>(group.messages.size());
    default:
        return {};
    }
}

QHash<int, QByteArray> HiveGroupListModel::roleNames() const {
    return {
        {GroupIdRole, "groupId"},           {SenderRole, "sender"},
        {HasContactRole, "hasContact"},     {ContactNameRole, "contactName"},
        {PhoneNumberRole, "phoneNumber"},   {ContactImageRole, "contactImage"},
        {MessageCountRole, "messageCount"},
    };
}
