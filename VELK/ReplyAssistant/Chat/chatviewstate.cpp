#include "chatviewstate.h"

#include "console.h"
#include "date.h"
#include "dismissbuttonstate.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <iterator>

ChatViewState::ChatViewState(QObject* parent)
    : QObject(parent), m_viewModel(new ChatViewModel(this)), m_groups(new MessageGroupListModel(this)),
      m_rows(new RowsInSteps(this)), m_loggedStyle(m_viewModel->conversationStyle()),
      m_now(Date::now().timeIntervalSinceReferenceDate()) {
    const QList<ConversationStyle> styles = allConversationStyles();
    for (int i = 0; i < styles.size(); ++i) {
        auto* option =
            new ChoiceItem(label(styles.at(i)), i, {[this](int index) { chooseStyle(index); }, {}}, this);
        option->setSelected(styles.at(i) == m_viewModel->conversationStyle());
        m_styleOptions.append(option);
    }
    m_groups->setListValue(QVariant::fromValue(this));
    m_groups->setTimeText([this](const MessageGroup& group) {
        const std::optional<double> date = MessageGroupListModel::lastMessageDate(group);
        const double since = date.value_or(m_now);
        // Asked again a moment early rather than a tick late, whatever the rounding.
        return MessageGroupListModel::TimeText{relativeTime(date ? QVariant(*date) : QVariant(), m_now),
                                               since + relativeTimeTextChange(m_now - since) - 1e-3};
    });
    m_groups->setGroups(m_viewModel->messageGroups());
    m_rows->setObjectName(QStringLiteral("rowsInSteps"));
    m_rows->setSource(m_groups);
    for (const auto signal : {&RowsInSteps::sightChanged, &RowsInSteps::firstRowsBuiltChanged,
                              &RowsInSteps::retiringChanged, &RowsInSteps::takenDownChanged})
        connect(m_rows, signal, this, &ChatViewState::rowsChanged);
    connect(m_viewModel, &ChatViewModel::currentConversationChanged, this, [this] {
        m_loaded = true;
        Q_EMIT rowsChanged();
    });
    connect(m_viewModel, &ChatViewModel::messageGroupsChanged, this,
            [this] { m_groups->setGroups(m_viewModel->messageGroups()); });
    // The picker follows every assignment; the log line only a change of style.
    connect(m_viewModel, &ChatViewModel::conversationStyleChanged, this, [this] {
        const ConversationStyle style = m_viewModel->conversationStyle();
        const QList<ConversationStyle> styles = allConversationStyles();
        for (int i = 0; i < styles.size(); ++i)
            m_styleOptions.at(i)->setSelected(styles.at(i) == style);
        if (style == m_loggedStyle)
            return;
        m_loggedStyle = style;
        logStyleChange(style);
    });
    m_ticker.setInterval(tickInterval);
    connect(&m_ticker, &QTimer::timeout, this, &ChatViewState::tick);
    m_ticker.start();
}

QString ChatViewState::styleTitle() {
    return QCoreApplication::translate("ChatView", "Style");
}

void ChatViewState::setSortOption(const QString& rawValue) {
    m_viewModel->setSortOption(SortOption::fromRawValue(rawValue).value_or(SortOption::shortestTime));
    Q_EMIT sortOptionChanged();
}

void ChatViewState::chooseStyle(int index) {
    const QList<ConversationStyle> styles = allConversationStyles();
    if (index < 0 || index >= styles.size())
        return;
    m_viewModel->setConversationStyle(styles.at(index));
}

void ChatViewState::showReplies(const MessageGroup& group, bool visible) {
    if (visible)
        m_viewModel->setVisibleMessageId(group.id);
}

void ChatViewState::hideReplies() {
    m_viewModel->setVisibleMessageId(QUuid());
}

QVariant ChatViewState::dismissAction(const QVariant& group) const {
    // The button runs it a moment after the press, when a switch of tabs may have
    // taken this list and its model away: the dismissal must not go with them.
    return QVariant::fromValue(RowAction{m_viewModel->dismissal(group.value<MessageGroup>())});
}

QString ChatViewState::relativeTime(const QVariant& lastMessageDate, double now) const {
    const double date = lastMessageDate.isValid() ? lastMessageDate.toDouble() : now;
    return relativeTimeText(now - date);
}

namespace {

struct TimeUnit {
    qint64 seconds;
    const char* singular;
    const char* plural;
};
constexpr TimeUnit timeUnits[] = {
    {7 * 86400, "%1 wk", "%1 wk"}, {86400, "%1 day", "%1 days"}, {3600, "%1 hr", "%1 hr"},
    {60, "%1 min", "%1 min"},      {1, "%1 sec", "%1 sec"},
};

// The whole seconds a span reads as: a date a little ahead of the clock reads as now.
qint64 wholeSeconds(double seconds) {
    return std::isfinite(seconds) ? qint64(std::floor(std::abs(seconds))) : 0;
}

} // namespace

QString ChatViewState::relativeTimeText(double seconds) {
    qint64 left = wholeSeconds(seconds);
    QStringList parts;
    for (const TimeUnit& unit : timeUnits) {
        const qint64 count = left / unit.seconds;
        left %= unit.seconds;
        if (count > 0 || !parts.isEmpty())
            parts.append(
                QCoreApplication::translate("ChatView", count == 1 ? unit.singular : unit.plural).arg(count));
        if (parts.size() == 2)
            break;
    }
    // Only the largest unit counts when the next one is empty ("2 hr", not "2 hr, 0 min").
    if (parts.size() == 2 && parts.last().startsWith(QLatin1String("0 ")))
        parts.removeLast();
    if (parts.isEmpty())
        return QCoreApplication::translate("ChatView", "%1 sec").arg(0);
    return parts.join(QStringLiteral(", "));
}

double ChatViewState::relativeTimeTextChange(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0)
        return seconds;
    const qint64 whole = wholeSeconds(seconds);
    // The text shows the largest unit with a count and the one after it; every unit
    // is a whole number of the next, so the text stays until that one's count moves.
    qint64 step = 1;
    for (std::size_t i = 0; i < std::size(timeUnits); ++i) {
        if (whole >= timeUnits[i].seconds) {
            step = timeUnits[std::min(i + 1, std::size(timeUnits) - 1)].seconds;
            break;
        }
    }
    return double((whole / step + 1) * step);
}

void ChatViewState::logStyleChange(ConversationStyle style) {
    printLine(QStringLiteral("Conversation style changed to: ") + caseName(style));
}

void ChatViewState::tick() {
    m_now = Date::now().timeIntervalSinceReferenceDate();
    m_groups->refreshTimes(m_now);
}

QQmlListProperty<ChoiceItem> ChatViewState::styleOptionsList() {
    return QQmlListProperty<ChoiceItem>(this, &m_styleOptions);
}
