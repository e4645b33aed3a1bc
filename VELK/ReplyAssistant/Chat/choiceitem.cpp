/*
 * Stores an entry's text and index, emits selectedChanged only when the selection really flips,
 * and passes choose and hover to the owner's callbacks with the entry's index; an empty callback
 * does nothing.
 */
#include "choiceitem.h"

ChoiceItem::ChoiceItem(QString text, int index, Actions actions, QObject* parent)
    : QObject(parent), m_text(std::move(text)), m_index(index), m_actions(std::move(actions)) {}

void ChoiceItem::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    Q_EMIT selectedChanged();
}

void ChoiceItem::choose() {
    if (m_actions.choose)
        m_actions.choose(m_index);
}

void ChoiceItem::hover(bool hovered) {
    if (m_actions.hover)
        m_actions.hover(hovered, m_index);
}
