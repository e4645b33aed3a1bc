#pragma once

#include "hiveviewstate.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One bubble of the hive: its honeycomb shift and its fisheye scale, measured
// from `item` (the bubble's slot in the grid) in the window and measured again
// whenever the slot or anything around it moves, scales or resizes; and the
// bubble's actions. The grid's HiveViewState is found among the slot's ancestors.
class HiveCellState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QString groupId READ groupId WRITE setGroupId NOTIFY groupIdChanged)
    Q_PROPERTY(double scale READ scale NOTIFY scaleChanged)
    Q_PROPERTY(double xOffset READ xOffset NOTIFY xOffsetChanged)
    // The look the bubble shares with those of the same kind and count; none
    // without a group.
    Q_PROPERTY(QQuickItem* look READ look NOTIFY lookChanged)

public:
    explicit HiveCellState(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] QQuickItem* item() const { return m_item; }
    void setItem(QQuickItem* item);
    [[nodiscard]] const QString& groupId() const { return m_groupId; }
    void setGroupId(const QString& groupId);
    [[nodiscard]] HiveViewState* viewState() const { return m_viewState; }

    [[nodiscard]] double scale() const { return m_scale; }
    [[nodiscard]] double xOffset() const { return m_xOffset; }
    [[nodiscard]] QQuickItem* look() const { return m_look; }

    // A click: opens the conversation. A right-click: the context menu, whose
    // "GHOST" dismisses the sender's messages.
    Q_INVOKABLE void openConversation();
    Q_INVOKABLE void requestMenu();

Q_SIGNALS:
    void itemChanged();
    void groupIdChanged();
    void scaleChanged();
    void xOffsetChanged();
    void lookChanged();

private:
    void watch();
    void watchViewState();
    void update();
    void updateLook();

    QPointer<QQuickItem> m_item;
    QPointer<HiveViewState> m_viewState;
    QString m_groupId;
    double m_scale = 1;
    double m_xOffset = 0;
    QPointer<QQuickItem> m_look;
    QList<QMetaObject::Connection> m_itemConnections;
    QList<QMetaObject::Connection> m_viewStateConnections;
};
