#include "aiassistedreplyviewstate.h"

#include "chatviewmodel.h"
#include "chatviewstate.h"
#include "choiceitem.h"
#include "tasks.h"
#include "theme.h"

#include <utility>

AIAssistedReplyViewState::AIAssistedReplyViewState(QObject* parent) : QObject(parent) {}

ChatViewModel* AIAssistedReplyViewState::model() const {
    return m_list ? m_list->viewModel() : nullptr;
}

void AIAssistedReplyViewState::setList(ChatViewState* list) {
    for (const QMetaObject::Connection& connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    m_list = list;
    if (ChatViewModel* chatModel = model()) {
        m_seenStyle = chatModel->conversationStyle();
        m_modelConnections = {
            connect(chatModel, &ChatViewModel::visibleMessageIdChanged, this,
                    &AIAssistedReplyViewState::isVisibleChanged),
            connect(chatModel, &ChatViewModel::replyOptionsBySenderChanged, this,
                    &AIAssistedReplyViewState::replyOptionsUpdated),
            connect(chatModel, &ChatViewModel::conversationStyleChanged, this,
                    &AIAssistedReplyViewState::handleStyleChange),
        };
    }
    Q_EMIT listChanged();
    Q_EMIT isVisibleChanged();
    replyOptionsUpdated();
}

void AIAssistedReplyViewState::replyOptionsUpdated() {
    const QList<AIReplyOption> drafts = replyOptions();
    // Another sender's drafts changed: these buttons stay as they are.
    if (drafts == m_shownDrafts && m_options.size() == drafts.size()) {
        Q_EMIT previewChanged();
        return;
    }
    m_shownDrafts = drafts;
    const QList<ChoiceItem*> old = std::exchange(m_options, {});
    const ChoiceItem::Actions actions{[this](int index) { selectOption(index); },
                                      [this](bool hovered, int index) { hoverOption(hovered, index); }};
    for (int i = 0; i < drafts.size(); ++i)
        m_options.append(new ChoiceItem(drafts.at(i).action, i, actions, this));
    Q_EMIT replyOptionsChanged();
    Q_EMIT previewChanged();
    // The buttons of the old list may still be handling the event that replaced it.
    for (ChoiceItem* option : old)
        option->deleteLater();
}

void AIAssistedReplyViewState::setGroup(const QVariant& group) {
    MessageGroup next = group.value<MessageGroup>();
    const bool anew = next.id != m_group.id;
    m_group = std::move(next);
    QStringList texts;
    texts.reserve(m_group.messages.size());
    for (const Message& message : std::as_const(m_group.messages))
        texts.append(message.attributedBody);
    const bool textsChanged = texts != m_messageTexts;
    m_messageTexts = std::move(texts);
    Q_EMIT groupChanged();
    if (textsChanged)
        Q_EMIT messageTextsChanged();
    Q_EMIT isVisibleChanged();
    if (anew && m_hoveredReplyIndex >= 0) {
        m_hoveredReplyIndex = -1;
        Q_EMIT hoveredReplyIndexChanged();
    }
    replyOptionsUpdated();
    if (!anew || !m_appeared)
        return;
    // A row showing a new group is shown anew, as a new row would be: it asks for
    // drafts, and a pointer resting on it comes in when it next moves.
    handleAppear();
    m_pointerCameInBefore = m_hovered;
    m_pointerBeforeNewGroup = m_pointer;
}

void AIAssistedReplyViewState::handlePointerMoved(QPointF scenePosition) {
    m_pointer = scenePosition;
    // The window reports a resting pointer again at every frame; only a move counts.
    if (!m_pointerCameInBefore || scenePosition == m_pointerBeforeNewGroup)
        return;
    m_pointerCameInBefore = false;
    handleHover(true);
}

bool AIAssistedReplyViewState::isVisible() const {
    const ChatViewModel* chatModel = model();
    return chatModel && !chatModel->visibleMessageId().isNull() &&
           chatModel->visibleMessageId() == m_group.id;
}

QList<AIReplyOption> AIAssistedReplyViewState::replyOptions() const {
    const ChatViewModel* chatModel = model();
    return chatModel ? chatModel->replyOptionsBySender().value(m_group.sender) : QList<AIReplyOption>();
}

QStringList AIAssistedReplyViewState::optionTitles() const {
    QStringList titles;
    for (const AIReplyOption& option : replyOptions())
        titles.append(option.action);
    return titles;
}

bool AIAssistedReplyViewState::previewShowsReply() const {
    // The drafts may have been replaced by a shorter list under a resting pointer.
    return m_hoveredReplyIndex >= 0 && m_hoveredReplyIndex < replyOptions().size();
}

QString AIAssistedReplyViewState::previewText() const {
    return previewShowsReply() ? replyOptions().at(m_hoveredReplyIndex).reply : QString();
}

QFont AIAssistedReplyViewState::previewFont() const {
    return previewShowsReply() ? Theme::body() : Theme::title();
}

QColor AIAssistedReplyViewState::previewColor() const {
    return previewShowsReply() ? QColor(Qt::black) : Theme::grey();
}

void AIAssistedReplyViewState::startDrafting() {
    ChatViewModel* chatModel = model();
    if (!chatModel)
        return;
    // Drafts on their way reach this row too. Its own task would start only
    // after they may have come in, and would then send the same request again.
    if (chatModel->isDraftingReplyOptions(m_group.sender))
        return;
    // Belongs to the model, not the row: a row that goes away leaves it running.
    startTask(chatModel, [chatModel, group = m_group] { return chatModel->generateReplyOptions(group); });
}

void AIAssistedReplyViewState::handleHover(bool hovered) {
    m_hovered = hovered;
    m_pointerCameInBefore = false;
    if (!hovered || isVisible() || !m_list)
        return;
    m_list->showReplies(m_group, true);
    if (!replyOptions().isEmpty())
        return;
    startDrafting();
}

void AIAssistedReplyViewState::handleAppear() {
    m_appeared = true;
    if (replyOptions().isEmpty())
        startDrafting();
}

void AIAssistedReplyViewState::handleStyleChange() {
    const ConversationStyle style = model()->conversationStyle();
    // Only a change of style counts, not the same one chosen again.
    if (style == m_seenStyle)
        return;
    m_seenStyle = style;
    if (isVisible())
        startDrafting();
}

void AIAssistedReplyViewState::selectOption(int index) {
    const QList<AIReplyOption> options = replyOptions();
    if (index < 0 || index >= options.size() || !m_list)
        return;
    const QString reply = options.at(index).reply;
    model()->sendReply(reply, m_group.sender);
    m_list->hideReplies();
}

void AIAssistedReplyViewState::hoverOption(bool hovered, int index) {
    m_hoveredReplyIndex = hovered ? index : -1;
    Q_EMIT hoveredReplyIndexChanged();
    Q_EMIT previewChanged();
}

QQmlListProperty<ChoiceItem> AIAssistedReplyViewState::optionsList() {
    return QQmlListProperty<ChoiceItem>(this, &m_options);
}
