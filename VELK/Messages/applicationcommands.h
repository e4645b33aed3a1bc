#pragma once

#include <QAction>
#include <QList>
#include <QObject>
#include <QPointer>

// The application menu's commands where the desktop has no tray to offer them on:
// the settings menu lists them at its end. Empty where the tray item offers them.
class ApplicationCommands : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The one list of the process.
    static ApplicationCommands& shared();

    // The commands in menu order; separators included, commands gone since left out.
    [[nodiscard]] QList<QAction*> actions() const;
    void setActions(const QList<QAction*>& actions);

Q_SIGNALS:
    void actionsChanged();

private:
    QList<QPointer<QAction>> m_actions;
};
