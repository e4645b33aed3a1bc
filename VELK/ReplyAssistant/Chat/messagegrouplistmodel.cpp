/*
 * Keeps the reply list's rows in step with each new list of groups while moving the view as little
 * as it can. setGroups ties each row to a group by a key built from its sender, takes out the rows
 * whose key is gone, then moves or inserts rows place by place until the order matches, and then
 * swaps in the new groups and announces every row changed. m_groups, m_avatars and m_times are
 * parallel lists that every step changes together. Avatars are scaled once per picture cache key,
 * and each time text keeps the time until which it holds, so refreshTimes works out only rows
 * whose text may have run out.
 */
#include "messagegrouplistmodel.h"

#include "contactpicture.h"
#include "contactpictures.h"

#include <QSet>
#include <QTextBoundaryFinder>

#include <cmath>

MessageGroupListModel::MessageGroupListModel(QObject* parent)
    : QAbstractListModel(parent), m_pixelRatio(ContactPictures::screenPixelRatio()) {}

QList<QImage> MessageGroupListModel::avatarsOf(const QList<MessageGroup>& groups) {
    QHash<qint64, QImage> kept;
    QList<QImage> avatars;
    avatars.reserve(groups.size());
    for (const MessageGroup& group : groups) {
        // A group without a contact, an image or a non-null image gets an empty image, which
        // HasImageRole reads as no picture.
        if (!group.contact || !group.contact->image || group.contact->image->isNull()) {
            avatars.append(QImage());
            continue;
        }
        const QImage& picture = *group.contact->image;
        // A picture scaled for the last list is found by its cache key; an empty result means it
        // was not, and it is scaled now.
        QImage scaled = m_avatarsByPicture.value(picture.cacheKey());
        if (scaled.isNull())
            scaled = avatar(picture, m_pixelRatio);
        kept.insert(picture.cacheKey(), scaled);
        avatars.append(scaled);
    }
    // Pictures of people no longer listed are let go.
    m_avatarsByPicture = std::move(kept);
    return avatars;
}

// Senders A, B, A give the keys "A", "B" and "A\n1", so keys stay distinct and a sender's second
// row keeps matching its second group.
QStringList MessageGroupListModel::rowKeys(const QList<MessageGroup>& groups) {
    // A sender listed twice (never so from a fetch) keeps its rows in their order.
    QHash<QString, int> seen;
    QStringList keys;
    keys.reserve(groups.size());
    for (const MessageGroup& group : groups) {
        // The count before the increment: 0 the first time a sender is seen, so only repeats get a
        // suffix.
        const int earlier = seen[group.sender]++;
        keys.append(earlier == 0 ? group.sender
                                 : group.sender + QLatin1Char('\n') + QString::number(earlier));
    }
    return keys;
}

void MessageGroupListModel::setGroups(QList<MessageGroup> groups) {
    QList<QImage> avatars = avatarsOf(groups);
    const QStringList target = rowKeys(groups);
    QStringList current = rowKeys(m_groups);

    // The rows of senders no longer listed go, a run at a time from the end.
    const QSet<QString> listed(target.cbegin(), target.cend());
    // Current A B C D against target A D: from the end, D stays, then B and C go as one run, rows
    // 1 to 2. Going from the end keeps the rows not yet looked at at their indices.
    for (qsizetype last = current.size() - 1; last >= 0;) {
        if (listed.contains(current.at(last))) {
            --last;
            continue;
        }
        qsizetype first = last;
        while (first > 0 && !listed.contains(current.at(first - 1)))
            --first;
        beginRemoveRows({}, int(first), int(last));
        current.remove(first, last - first + 1);
        m_groups.remove(first, last - first + 1);
        m_avatars.remove(first, last - first + 1);
        m_times.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }
    // Then, place by place, the sender's row moves there, or a new sender's row comes in.
    for (qsizetype place = 0; place < target.size(); ++place) {
        if (place < current.size() && current.at(place) == target.at(place))
            continue;
        // The places before `place` already match, so the search starts after it, and a found row
        // always moves up; Qt takes `place` as the destination as it is.
        const qsizetype from = current.indexOf(target.at(place), place + 1);
        if (from >= 0) {
            beginMoveRows({}, int(from), int(from), {}, int(place));
            current.move(from, place);
            m_groups.move(from, place);
            m_avatars.move(from, place);
            m_times.move(from, place);
            endMoveRows();
        } else {
            beginInsertRows({}, int(place), int(place));
            current.insert(place, target.at(place));
            m_groups.insert(place, groups.at(place));
            m_avatars.insert(place, avatars.at(place));
            m_times.insert(place, timeText(groups.at(place)));
            endInsertRows();
        }
    }
    // Every row now shows its sender's new group.
    m_groups = std::move(groups);
    m_avatars = std::move(avatars);
    for (qsizetype row = 0; row < m_groups.size(); ++row)
        m_times[row] = timeText(m_groups.at(row));
    if (!m_groups.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_groups.size()) - 1));
}

// Infinity as `now` makes `now < until` false for every row, even one holding until infinity, so
// each row's text is worked out again with the new function.
void MessageGroupListModel::setTimeText(std::function<TimeText(const MessageGroup&)> timeText) {
    m_timeText = std::move(timeText);
    // A new way of telling the time holds nothing of the old one's.
    refreshTimes(std::numeric_limits<double>::infinity());
}

MessageGroupListModel::TimeText MessageGroupListModel::timeText(const MessageGroup& group) const {
    // Without a function the text is empty and holds until infinity, so no finite `now` works it
    // out again.
    return m_timeText ? m_timeText(group) : TimeText{{}, std::numeric_limits<double>::infinity()};
}

void MessageGroupListModel::refreshTimes(double now) {
    const QList<int> roles{LastMessageTimeRole};
    // Runs of changed rows, one announcement per run.
    qsizetype runStart = -1;
    // The loop runs one past the last row so that a run reaching the end is closed there. Four
    // rows where only 1 and 2 change: the run opens at 1 and is announced as 1 to 2 at row 3.
    for (qsizetype row = 0; row <= m_groups.size(); ++row) {
        bool changed = false;
        // A row whose time ran out but whose text reads the same stores its new `until` and is not
        // announced.
        if (row < m_groups.size() && !(now < m_times.at(row).until)) {
            TimeText time = timeText(m_groups.at(row));
            changed = time.text != m_times.at(row).text;
            m_times[row] = std::move(time);
        }
        if (changed && runStart < 0) {
            runStart = row;
        } else if (!changed && runStart >= 0) {
            Q_EMIT dataChanged(index(int(runStart)), index(int(row - 1)), roles);
            runStart = -1;
        }
    }
}

int MessageGroupListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_groups.size());
}

QVariant MessageGroupListModel::data(const QModelIndex& index, int role) const {
    // Lets through only an index of this model without a parent, so its row lies within m_groups.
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
    case LastMessageTimeRole:
        return m_times.at(index.row()).text;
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
        {LastMessageTimeRole, "lastMessageTime"},
    };
    // clang-format on
}

QString MessageGroupListModel::title(const MessageGroup& group) {
    return group.contact ? group.contact->name : group.sender;
}

// "anna maria" upper-cased gives boundaries at 1 and 2, so "AN": the first two characters, not the
// initials of words. An empty name finds no boundary and gives an empty text.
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
    // The side in pixels is rounded up: 36 points at ratio 1.5 is 54 pixels.
    const QSize size = ContactPicture::coveringSize(picture.size(), int(std::ceil(avatarSide * pixelRatio)));
    // A picture already at the covering size is returned unscaled.
    if (size == picture.size())
        return picture;
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::optional<double> MessageGroupListModel::lastMessageDate(const MessageGroup& group) {
    // No messages, no date: LastMessageDateRole then gives an invalid QVariant.
    if (group.messages.isEmpty())
        return std::nullopt;
    return group.messages.last().date.timeIntervalSinceReferenceDate();
}
