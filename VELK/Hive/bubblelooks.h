#pragma once

#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The looks of the hive's bubbles, each drawn once: a bubble's ring with the
// initials' blue or not, and its badge, differ between bubbles only by the count
// on the badge, so each look is one item drawn into a texture of its own that
// every bubble of that look shows, instead of a layer per bubble. A look is made
// from `component` under `parentItem` the first time a bubble asks for it, and
// kept while the view lives.
class BubbleLooks : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Makes a look; its required properties are `initials` and `messageCount`.
    Q_PROPERTY(QQmlComponent* component READ component WRITE setComponent NOTIFY componentChanged)
    // Where the looks live in the scene (they are not shown there themselves).
    Q_PROPERTY(QQuickItem* parentItem READ parentItem WRITE setParentItem NOTIFY parentItemChanged)

public:
    explicit BubbleLooks(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] QQmlComponent* component() const { return m_component; }
    void setComponent(QQmlComponent* component);
    [[nodiscard]] QQuickItem* parentItem() const { return m_parentItem; }
    void setParentItem(QQuickItem* item);

    // The look of a bubble with its initials or a photo and that count; none
    // before the component and the parent are set.
    Q_INVOKABLE QQuickItem* look(bool initials, int messageCount);
    // How many looks are made.
    [[nodiscard]] int count() const { return int(m_looks.size()); }

Q_SIGNALS:
    void componentChanged();
    void parentItemChanged();

private:
    void clear();

    QPointer<QQmlComponent> m_component;
    QPointer<QQuickItem> m_parentItem;
    QHash<QPair<bool, int>, QPointer<QQuickItem>> m_looks;
};
