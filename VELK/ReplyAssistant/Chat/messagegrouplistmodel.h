#pragma once

#include "messagegroup.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <limits>

// The reply list's rows: one per group, in the order given, with what a row
// header shows worked out here. Every fetch makes new groups, and every new list
// shows every row anew; but a row stays where its sender stays listed, and takes
// the sender's new group, so that what it drew (its messages' laid-out text, its
// avatar) is not made again for every list.
class MessageGroupListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("MessageGroupListModel belongs to the reply list")

public:
    enum Role {
        GroupRole = Qt::UserRole + 1, // the MessageGroup itself, for the row's pieces
        GroupIdRole,
        TitleRole,
        HasContactRole,
        HasImageRole,
        AvatarRole, // the contact's picture at the avatar's size (a QImage), or an empty one
        InitialsRole,
        LastMessageDateRole, // seconds since 2001, as a double
        ListRole,            // the list the rows belong to (setListValue)
        LastMessageTimeRole, // the time since the last message as the row shows it (setTimeText)
    };

    explicit MessageGroupListModel(QObject* parent = nullptr);

    void setGroups(QList<MessageGroup> groups);
    // What every row gives as its list: the list's state object, typed as QML reads it.
    void setListValue(QVariant list) { m_listValue = std::move(list); }
    [[nodiscard]] const QList<MessageGroup>& groups() const { return m_groups; }
    // A row's time text, and the time (seconds since 2001) before which it reads the
    // same: a row showing "3 hr" need not be worked out again for an hour, however
    // often the clock ticks. Minus infinity: it may change at any time.
    struct TimeText {
        QString text;
        double until = -std::numeric_limits<double>::infinity();
    };
    // How a row shows the time since its group's last message; none: an empty text.
    void setTimeText(std::function<TimeText(const MessageGroup&)> timeText);
    // Works out again the time text of every row whose text may read otherwise at
    // `now`, and announces the rows whose text changed, only those: a row whose text
    // stays is neither told nor laid out again.
    void refreshTimes(double now);

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // The contact's name, or the sender for a group without a contact.
    [[nodiscard]] static QString title(const MessageGroup& group);
    // The name upper-cased, then its first two characters (as a reader counts them).
    [[nodiscard]] static QString initials(const QString& name);
    // The side in points of a row's avatar.
    static constexpr int avatarSide = 36;
    // `picture` scaled down to just cover the avatar at `pixelRatio` pixels a point.
    [[nodiscard]] static QImage avatar(const QImage& picture, qreal pixelRatio);
    // Pixels per point of the avatars; by default the screens' largest ratio.
    void setPixelRatio(qreal ratio) { m_pixelRatio = ratio; }
    // The date of the last message; none for a group without messages.
    [[nodiscard]] static std::optional<double> lastMessageDate(const MessageGroup& group);

private:
    // Each group's avatar, reusing those of the last list.
    [[nodiscard]] QList<QImage> avatarsOf(const QList<MessageGroup>& groups);
    // What ties a row to a group: its sender (and, for a sender listed twice, which time).
    [[nodiscard]] static QStringList rowKeys(const QList<MessageGroup>& groups);

    [[nodiscard]] TimeText timeText(const MessageGroup& group) const;

    QList<MessageGroup> m_groups;
    // Each row's time text, as last announced, and until when it holds.
    QList<TimeText> m_times;
    std::function<TimeText(const MessageGroup&)> m_timeText;
    // Each row's avatar, scaled once per picture: a new list of the same people
    // reuses them (by the picture's cache key) instead of scaling every photo again.
    QList<QImage> m_avatars;
    QHash<qint64, QImage> m_avatarsByPicture;
    QVariant m_listValue;
    qreal m_pixelRatio;
};
