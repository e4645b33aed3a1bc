#include "messagegrouplistmodel.h"

#include <QBuffer>
#include <QTextBoundaryFinder>

MessageGroupListModel::MessageGroupListModel(QObject* parent) : QAbstractListModel(parent) {}

void MessageGroupListModel::setGroups(QList<MessageGroup> groups) {
    beginResetModel();
    m_groups = std::move(groups);
    // Encoded once per list, not at every redraw.
    m_avatarSources.clear();
    for (const MessageGroup& group : m_groups)
        m_avatarSources.append(avatarSource(group));
    endResetModel();
}

int MessageGroupListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_groups.size());
}

QVariant MessageGroupListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MessageGroup& group = m_groups.at(index.row());
    switch (role) {
    case GroupRole:
        return QVariant::fromValue(group);
    case GroupIdRole:
        return group.id.toString(QUuid::WithoutBraces);
    case Qt::DisplayRole:
    case TitleRole:
        return title(group);
    case HasContactRole:
        return group.contact.has_value();
    case HasImageRole:
        return !m_avatarSources.at(index.row()).isEmpty();
    case AvatarSourceRole:
        return m_avatarSources.at(index.row());
    case InitialsRole:
        return group.contact ? initials(group.contact->name) : QString();
    case LastMessageDateRole: {
        const std::optional<double> date = lastMessageDate(group);
        return date ? QVariant(*date) : QVariant();
    }
    case ListRole:
        return m_listValue;
    default:
        return {};
    }
}

QHash<int, QByteArray> MessageGroupListModel::roleNames() const {
    // clang-format off
    return {
        {GroupRole, "group"},
        {GroupIdRole, "groupId"},
        {TitleRole, "title"},
        {HasContactRole, "hasContact"},
        {HasImageRole, "hasImage"},
        {AvatarSourceRole, "avatarSource"},
        {InitialsRole, "initials"},
        {LastMessageDateRole, "lastMessageDate"},
        {ListRole, "listState"},
    };
    // clang-format on
}

QString MessageGroupListModel::title(const MessageGroup& group) {
    return group.contact ? group.contact->name : group.sender;
}

QString MessageGroupListModel::initials(const QString& name) {
    const QString upper = name.toUpper();
    // Characters as a reader sees them: an accented letter or an emoji is one.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, upper);
    int end = 0;
    for (int count = 0; count < 2; ++count) {
        const int next = int(finder.toNextBoundary());
        if (next < 0)
            break;
        end = next;
    }
    return upper.left(end);
}

QString MessageGroupListModel::avatarSource(const MessageGroup& group) {
    if (!group.contact || !group.contact->image || group.contact->image->isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!group.contact->image->save(&buffer, "PNG"))
        return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

std::optional<double> MessageGroupListModel::lastMessageDate(const MessageGroup& group) {
    if (group.messages.isEmpty())
        return std::nullopt;
    return group.messages.last().date.timeIntervalSinceReferenceDate();
}
