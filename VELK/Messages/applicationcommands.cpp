/*
 * Holds one process-wide list of menu actions by weak pointer, so actions deleted after setActions
 * drop out of what actions returns.
 */
#include "applicationcommands.h"

ApplicationCommands& ApplicationCommands::shared() {
    static ApplicationCommands commands;
    return commands;
}

QList<QAction*> ApplicationCommands::actions() const {
    QList<QAction*> result;
    for (const QPointer<QAction>& action : m_actions) {
        if (action)
            result.append(action);
    }
    return result;
}

void ApplicationCommands::setActions(const QList<QAction*>& actions) {
    m_actions.clear();
    for (QAction* action : actions)
        m_actions.append(action);
    Q_EMIT actionsChanged();
}
