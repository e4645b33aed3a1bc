#pragma once

#include "chatviewmodel.h"
#include "choiceitem.h"
#include "messagegrouplistmodel.h"
#include "rowsinsteps.h"

#include <QObject>
#include <QQmlListProperty>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>

// ChatView's own state: the reply view model it makes and keeps for as long as
// the list lives, the rows (and how far they are built), the style picker, the
// relative times and the row callbacks (open a row's panel, close it, dismiss its
// group).
class ChatViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ChatViewModel* viewModel READ viewModel CONSTANT)
    Q_PROPERTY(MessageGroupListModel* groups READ groups CONSTANT)
    // The rows as the list builds them: a few at a time, those in sight first.
    Q_PROPERTY(RowsInSteps* rows READ rows CONSTANT)
    // Where the list places its rows.
    Q_PROPERTY(RowsInSight* sight READ sight WRITE setSight NOTIFY rowsChanged)
    // The list's first rows have been built; for a list without rows, the model has
    // loaded its groups once.
    Q_PROPERTY(bool firstRowsBuilt READ firstRowsBuilt NOTIFY rowsChanged)
    // The list is going: its rows are taken down a few at a time, until takenDown.
    Q_PROPERTY(bool retiring READ retiring WRITE setRetiring NOTIFY rowsChanged)
    Q_PROPERTY(bool takenDown READ takenDown NOTIFY rowsChanged)
    // The order of the rows, as a sort option's raw value ("Alphabetical"); any other
    // text, as while none is set: the newest last message first.
    Q_PROPERTY(QString sortOption READ sortOption WRITE setSortOption NOTIFY sortOptionChanged)
    Q_PROPERTY(QString styleTitle READ styleTitle CONSTANT)
    // One ChoiceItem per style, in picker order; the model's style is the selected one.
    Q_PROPERTY(QQmlListProperty<ChoiceItem> styleOptions READ styleOptionsList CONSTANT)

public:
    static constexpr std::chrono::milliseconds tickInterval{1000};

    explicit ChatViewState(QObject* parent = nullptr);

    [[nodiscard]] ChatViewModel* viewModel() const { return m_viewModel; }
    [[nodiscard]] MessageGroupListModel* groups() const { return m_groups; }
    [[nodiscard]] RowsInSteps* rows() const { return m_rows; }
    [[nodiscard]] RowsInSight* sight() const { return m_rows->sight(); }
    void setSight(RowsInSight* sight) { m_rows->setSight(sight); }
    [[nodiscard]] bool firstRowsBuilt() const {
        return m_rows->firstRowsBuilt() && (m_loaded || m_rows->rowCount() > 0);
    }
    [[nodiscard]] bool retiring() const { return m_rows->retiring(); }
    // A list that is going takes no new list (see ChatViewModel::setFollowsFetcher).
    void setRetiring(bool retiring) {
        m_viewModel->setFollowsFetcher(!retiring);
        m_rows->setRetiring(retiring);
    }
    [[nodiscard]] bool takenDown() const { return m_rows->takenDown(); }
    [[nodiscard]] QString sortOption() const { return m_viewModel->sortOption().rawValue(); }
    void setSortOption(const QString& rawValue);
    [[nodiscard]] static QString styleTitle();
    [[nodiscard]] const QList<ChoiceItem*>& styleOptions() const { return m_styleOptions; }
    [[nodiscard]] QQmlListProperty<ChoiceItem> styleOptionsList();
    // The time the relative dates are counted to; moves on every tick.
    [[nodiscard]] double now() const { return m_now; }

    // The picker's segment at `index` was chosen.
    Q_INVOKABLE void chooseStyle(int index);
    // A row's panel asks to open (true) or close (false; nothing happens then).
    void showReplies(const MessageGroup& group, bool visible);
    // A reply was chosen: no panel stays open.
    void hideReplies();
    // The action of a row's dismiss button: dismisses that group, also once the
    // list and its model are gone.
    Q_INVOKABLE QVariant dismissAction(const QVariant& group) const;
    // The time from a row's last message (seconds since 2001; none: now) to `now`.
    [[nodiscard]] QString relativeTime(const QVariant& lastMessageDate, double now) const;

    // The relative date text of a span of seconds: its two largest units, e.g. "2 hr, 5 min".
    [[nodiscard]] static QString relativeTimeText(double seconds);
    // The span at which relativeTimeText() of `seconds` next reads otherwise: the next
    // whole count of the smallest unit it shows (or would show, "2 hr" standing for
    // "2 hr, 0 min"). `seconds` itself when the text may change at any moment (a date
    // ahead of the clock, counting down).
    [[nodiscard]] static double relativeTimeTextChange(double seconds);
    // Prints "Conversation style changed to: " and the style's case name.
    static void logStyleChange(ConversationStyle style);

    // Reads the clock again (the timer does this every tick); the rows whose time
    // text changes with it show the new text.
    void tick();

Q_SIGNALS:
    void rowsChanged();
    void sortOptionChanged();

private:
    ChatViewModel* m_viewModel;
    MessageGroupListModel* m_groups;
    RowsInSteps* m_rows;
    // The model's first load has ended: an empty list is empty, not still to come.
    bool m_loaded = false;
    QList<ChoiceItem*> m_styleOptions;
    ConversationStyle m_loggedStyle;
    double m_now;
    QTimer m_ticker;
};
