#pragma once

#include "aireplyoption.h"
#include "choiceitem.h"
#include "conversationstyle.h"
#include "messagegroup.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlListProperty>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class ChatViewModel;
class ChatViewState;
Q_MOC_INCLUDE("chatviewstate.h")

// AIAssistedReplyView's own state and decisions: whether its panel is open, the
// drafts of its sender, the option under the pointer and what the preview shows;
// and the three moments it asks the model for drafts (the pointer comes in, the
// row appears without drafts, the style changes while it is open).
class AIAssistedReplyViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The list the row belongs to: its model and its callbacks.
    Q_PROPERTY(ChatViewState* list READ list WRITE setList NOTIFY listChanged)
    // The row's MessageGroup.
    Q_PROPERTY(QVariant group READ groupValue WRITE setGroup NOTIFY groupChanged)

    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)
    // Announced only when the texts change: a row that takes its sender's next group
    // keeps the bubbles it laid out when the messages are the same.
    Q_PROPERTY(QStringList messageTexts READ messageTexts NOTIFY messageTextsChanged)
    // One ChoiceItem per drafted option: its action as text; choosing sends its reply.
    Q_PROPERTY(QQmlListProperty<ChoiceItem> options READ optionsList NOTIFY replyOptionsChanged)
    // -1 when the pointer is on no option.
    Q_PROPERTY(int hoveredReplyIndex READ hoveredReplyIndex NOTIFY hoveredReplyIndexChanged)
    Q_PROPERTY(QString previewText READ previewText NOTIFY previewChanged)
    Q_PROPERTY(QFont previewFont READ previewFont NOTIFY previewChanged)
    Q_PROPERTY(QColor previewColor READ previewColor NOTIFY previewChanged)

public:
    explicit AIAssistedReplyViewState(QObject* parent = nullptr);

    [[nodiscard]] ChatViewState* list() const { return m_list; }
    void setList(ChatViewState* list);
    [[nodiscard]] QVariant groupValue() const { return QVariant::fromValue(m_group); }
    [[nodiscard]] const MessageGroup& group() const { return m_group; }
    void setGroup(const QVariant& group);

    [[nodiscard]] bool isVisible() const;
    [[nodiscard]] const QStringList& messageTexts() const { return m_messageTexts; }
    // The drafts held for the row's sender; none without an entry.
    [[nodiscard]] QList<AIReplyOption> replyOptions() const;
    [[nodiscard]] QStringList optionTitles() const;
    [[nodiscard]] const QList<ChoiceItem*>& options() const { return m_options; }
    [[nodiscard]] QQmlListProperty<ChoiceItem> optionsList();
    [[nodiscard]] int hoveredReplyIndex() const { return m_hoveredReplyIndex; }
    // The hovered option's reply; an empty text when no option inside the
    // current drafts is hovered.
    [[nodiscard]] QString previewText() const;
    [[nodiscard]] bool previewShowsReply() const;
    [[nodiscard]] QFont previewFont() const;
    [[nodiscard]] QColor previewColor() const;

    // The pointer entered (true) or left (false) the row's messages or panel.
    Q_INVOKABLE void handleHover(bool hovered);
    // The pointer is over the row's messages or panel, at this place in the window.
    Q_INVOKABLE void handlePointerMoved(QPointF scenePosition);
    // The row is shown; and again whenever it shows a new group of its sender.
    Q_INVOKABLE void handleAppear();
    // The option at `index` was chosen: sends its reply and closes the panel.
    Q_INVOKABLE void selectOption(int index);
    // The pointer entered (true) or left (false) the option at `index`.
    Q_INVOKABLE void hoverOption(bool hovered, int index);

Q_SIGNALS:
    void listChanged();
    void groupChanged();
    void messageTextsChanged();
    void isVisibleChanged();
    void replyOptionsChanged();
    void hoveredReplyIndexChanged();
    void previewChanged();

private:
    [[nodiscard]] ChatViewModel* model() const;
    void handleStyleChange();
    void startDrafting();
    void replyOptionsUpdated();

    QPointer<ChatViewState> m_list;
    MessageGroup m_group;
    QStringList m_messageTexts;
    bool m_appeared = false;
    bool m_hovered = false;
    // The pointer was on the row before its new group came: its next move comes in.
    bool m_pointerCameInBefore = false;
    QPointF m_pointer;
    QPointF m_pointerBeforeNewGroup;
    int m_hoveredReplyIndex = -1;
    ConversationStyle m_seenStyle = ConversationStyle::friendly;
    QList<QMetaObject::Connection> m_modelConnections;
    QList<ChoiceItem*> m_options;
    QList<AIReplyOption> m_shownDrafts;
};
