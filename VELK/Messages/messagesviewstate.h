#pragma once

#include "messagesviewmodel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// MessagesView's decisions: which of its three contents the model's state
// calls for (the progress indicator also while the list builds its first rows),
// the error text and the retry action.
class MessagesViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(MessagesViewModel* model READ model WRITE setModel NOTIFY modelChanged)
    // Whether the reply list, once shown, has built its first rows: until then the
    // progress indicator stays.
    Q_PROPERTY(bool listBuilt READ listBuilt WRITE setListBuilt NOTIFY listBuiltChanged)
    Q_PROPERTY(bool showsLoading READ showsLoading NOTIFY loadingChanged)
    // The tab was left; and whether the reply list, if there is one, has taken its rows down.
    Q_PROPERTY(bool retiring READ retiring WRITE setRetiring NOTIFY retiringChanged)
    Q_PROPERTY(bool listTakenDown READ listTakenDown WRITE setListTakenDown NOTIFY retiringChanged)
    Q_PROPERTY(bool showsError READ showsError NOTIFY stateChanged)
    Q_PROPERTY(bool showsList READ showsList NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString retryTitle READ retryTitle CONSTANT)

public:
    explicit MessagesViewState(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] MessagesViewModel* model() const { return m_model; }
    void setModel(MessagesViewModel* model);

    [[nodiscard]] bool listBuilt() const { return m_listBuilt; }
    void setListBuilt(bool built);

    [[nodiscard]] bool retiring() const { return m_retiring; }
    void setRetiring(bool retiring);
    [[nodiscard]] bool listTakenDown() const { return m_listTakenDown; }
    void setListTakenDown(bool takenDown);

    [[nodiscard]] bool showsLoading() const;
    [[nodiscard]] bool showsError() const;
    [[nodiscard]] bool showsList() const;
    // "An error occurred: " and the error's description; empty outside the error state.
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] static QString retryTitle();

    // The Retry button: one fetch; the state stays until a new list is saved.
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void modelChanged();
    void stateChanged();
    void listBuiltChanged();
    // The model's state or the list's first rows.
    void loadingChanged();
    void retiringChanged();
    // Retiring, the view holds nothing that would be dear to take down: it may go.
    // Once, from the event loop.
    void takenDown();

private:
    [[nodiscard]] bool stateIs(MessagesViewModel::State::Kind kind) const;
    void announceTakenDown();

    QPointer<MessagesViewModel> m_model;
    QMetaObject::Connection m_connection;
    bool m_listBuilt = false;
    bool m_retiring = false;
    bool m_listTakenDown = false;
    bool m_takenDownAnnounced = false;
};
