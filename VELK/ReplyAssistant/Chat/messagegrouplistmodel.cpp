#include "messagegrouplistmodel.h"

#include "contactpicture.h"
#include "contactpictures.h"

#include <QTextBoundaryFinder>

#include <cmath>

MessageGroupListModel::MessageGroupListModel(QObject* parent)
    : QAbstractListModel(parent), m_pixelRatio(ContactPictures::screenPixelRatio()) {}

void MessageGroupListModel::setGroups(QList<MessageGroup> groups) {
    beginResetModel();
    m_groups = std::move(groups);
    QHash<qint64, QImage> avatars;
    m_avatars.clear();
    m_avatars.reserve(m_groups.size());
    for (const MessageGroup& group : std::as_const(m_groups)) {
        if (!group.contact || !group.contact->image || group.contact->image->isNull()) {
            m_avatars.append(QImage());
            continue;
        }
        const QImage& picture = *group.contact->image;
        QImage scaled = m_avatarsByPicture.value(picture.cacheKey());
        if (scaled.isNull())
            scaled = avatar(picture, m_pixelRatio);
        avatars.insert(picture.cacheKey(), scaled);
        m_avatars.append(scaled);
    }
    // Pictures of people no longer listed are let go.
    m_avatarsByPicture = std::move(avatars);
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
        return !m_avatars.at(index.row()).isNull();
    case AvatarRole:
        return m_avatars.at(index.row());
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
        {AvatarRole, "avatar"},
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

QImage MessageGroupListModel::avatar(const QImage& picture, qreal pixelRatio) {
    const QSize size = ContactPicture::coveringSize(picture.size(), int(std::ceil(avatarSide * pixelRatio)));
    if (size == picture.size())
        return picture;
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::optional<double> MessageGroupListModel::lastMessageDate(const MessageGroup& group) {
    if (group.messages.isEmpty())
        return std::nullopt;
    return group.messages.last().date.timeIntervalSinceReferenceDate();
}
