#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

class AppModel;

// PermissionsView's texts and which of its cards it shows: one per grant still
// missing, the address book's first.
class PermissionsViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The shared AppModel.
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged REQUIRED)
    // Whether the view itself is visible, and whether the window hosting it is on
    // screen (Window.visibility).
    Q_PROPERTY(bool viewVisible READ viewVisible WRITE setViewVisible NOTIFY viewVisibleChanged)
    Q_PROPERTY(
        int windowVisibility READ windowVisibility WRITE setWindowVisibility NOTIFY windowVisibilityChanged)

    Q_PROPERTY(bool showsContactsCard READ showsContactsCard NOTIFY cardsChanged)
    Q_PROPERTY(bool showsFullDiskAccessCard READ showsFullDiskAccessCard NOTIFY cardsChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)

public:
    explicit PermissionsViewState(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] QObject* model() const;
    void setModel(QObject* model);
    [[nodiscard]] bool viewVisible() const { return m_viewVisible; }
    void setViewVisible(bool visible);
    [[nodiscard]] int windowVisibility() const { return m_windowVisibility; }
    void setWindowVisibility(int visibility);

    [[nodiscard]] bool showsContactsCard() const;
    [[nodiscard]] bool showsFullDiskAccessCard() const;
    [[nodiscard]] static QString title();
    [[nodiscard]] static QString subtitle();

Q_SIGNALS:
    void modelChanged();
    void viewVisibleChanged();
    void windowVisibilityChanged();
    void cardsChanged();

private:
    // Each time the screen comes into view it re-derives the model's gate.
    void updateShown();

    QPointer<AppModel> m_appModel;
    QList<QMetaObject::Connection> m_modelSubscriptions;
    bool m_viewVisible = false;
    int m_windowVisibility = QWindow::Hidden;
    bool m_shown = false;
};
