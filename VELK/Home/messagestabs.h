#pragma once

#include "messagesviewmodel.h"

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// One built view of the "Messages" tab. It shows while its tab is the chosen one;
// once another is chosen it retires: hidden at once, it takes its list down a few
// rows at a time and then goes. Taking a list of a thousand rows down in one go held
// the window for a second.
class MessagesTab : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("MessagesTab belongs to the main content")

    Q_PROPERTY(MessagesViewModel* model READ model CONSTANT)
    Q_PROPERTY(bool retiring READ retiring NOTIFY retiringChanged)

public:
    explicit MessagesTab(MessagesViewModel* model, QObject* parent = nullptr)
        : QObject(parent), m_model(model) {}

    [[nodiscard]] MessagesViewModel* model() const { return m_model; }
    [[nodiscard]] bool retiring() const { return m_retiring; }
    void retire();
    // The view has taken down what it built: it goes.
    Q_INVOKABLE void takenDown();

Q_SIGNALS:
    void retiringChanged();
    void wentDown();

private:
    MessagesViewModel* m_model;
    bool m_retiring = false;
};

// The built views of the "Messages" tab, as a Repeater's model (role "tab"): the
// one shown, if any, and those still retiring. A view comes and goes without the
// others being built again.
class MessagesTabs : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("MessagesTabs belongs to the main content")

public:
    using QAbstractListModel::QAbstractListModel;

    // A new view of `model`, shown.
    void open(MessagesViewModel* model);
    // Every view retires.
    void retireAll();

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    void remove(MessagesTab* tab);

    QList<MessagesTab*> m_tabs;
};
