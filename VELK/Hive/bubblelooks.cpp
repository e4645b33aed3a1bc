/*
 * Keeps one item per pair of initials flag and badge count, made from the component under the
 * parent item on first request and handed back on later ones. Changing the component or the parent
 * deletes every item made, so later requests build them anew.
 */
#include "bubblelooks.h"

#include "hiveimages.h"

#include <QQmlContext>
#include <QQmlEngine>

void BubbleLooks::setComponent(QQmlComponent* component) {
    if (component == m_component)
        return;
    // Items from the old component or under the old parent would otherwise be returned for the new
    // settings.
    clear();
    m_component = component;
    Q_EMIT componentChanged();
}

void BubbleLooks::setParentItem(QQuickItem* item) {
    if (item == m_parentItem)
        return;
    clear();
    m_parentItem = item;
    Q_EMIT parentItemChanged();
}

void BubbleLooks::clear() {
    // A QPointer whose item was destroyed elsewhere is null here, and deleting null does nothing.
    for (const QPointer<QQuickItem>& look : std::as_const(m_looks))
        delete look.data();
    m_looks.clear();
}

QQuickItem* BubbleLooks::look(bool initials, int messageCount) {
    const QPair<bool, int> key(initials, messageCount);
    // An entry whose item was destroyed reads as null, so a new item is made and replaces it.
    if (QQuickItem* made = m_looks.value(key))
        return made;
    if (!m_component || !m_parentItem)
        return nullptr;
    HiveImages::install(qmlEngine(m_parentItem));
    QObject* created = m_component->createWithInitialProperties(
        {{QStringLiteral("initials"), initials}, {QStringLiteral("messageCount"), messageCount}},
        qmlContext(m_parentItem));
    auto* item = qobject_cast<QQuickItem*>(created);
    // A root that is no QQuickItem is deleted and not cached, so the next call tries again.
    if (!item) {
        delete created;
        return nullptr;
    }
    // The QObject parent makes this object own the item, while the parent item places it in the
    // scene.
    item->setParent(this);
    item->setParentItem(m_parentItem);
    m_looks.insert(key, item);
    return item;
}
