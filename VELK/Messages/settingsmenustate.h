#pragma once

#include "messagesviewmodel.h"
#include "sortoption.h"

#include <QAction>
#include <QObject>
#include <QPointer>
#include <QQmlListProperty>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

// One row of the sort submenu: its title and icon, and whether it is the
// model's current option.
class SortOptionRow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("SortOptionRow is made by the settings menu")

    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString symbol READ symbol CONSTANT)
    Q_PROPERTY(bool checked READ checked NOTIFY checkedChanged)

public:
    SortOptionRow(SortOption option, std::function<void(SortOption)> choose, QObject* parent);

    [[nodiscard]] SortOption option() const { return m_option; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString symbol() const;
    [[nodiscard]] bool checked() const { return m_checked; }
    void setChecked(bool checked);

    // The row was pressed: the model's option becomes this one, chosen before or not.
    Q_INVOKABLE void choose();

    // The symbol names of the rows, by option.
    [[nodiscard]] static QString symbolName(SortOption option);

Q_SIGNALS:
    void checkedChanged();

private:
    SortOption m_option;
    std::function<void(SortOption)> m_choose;
    bool m_checked = false;
};

// One row of the application's commands at the end of the settings menu: a
// command of the application menu, or a divider.
class MenuCommandRow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("MenuCommandRow is made by the settings menu")

    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool separator READ separator NOTIFY changed)

public:
    MenuCommandRow(QAction* action, std::function<void()> chosen, QObject* parent);

    [[nodiscard]] QString title() const;
    [[nodiscard]] bool enabled() const;
    [[nodiscard]] bool separator() const;

    // The row was pressed: the menu closes, then the command runs.
    Q_INVOKABLE void choose();

Q_SIGNALS:
    void changed();

private:
    QPointer<QAction> m_action;
    std::function<void()> m_chosen;
};

// SettingsMenu's state: whether the menu and its sort submenu are open, the
// submenu's label, its rows and where it opens, the Quit command and, where the
// desktop has no tray, the application's commands.
class SettingsMenuState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(MessagesViewModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool menuOpen READ menuOpen NOTIFY menuOpenChanged)
    Q_PROPERTY(bool sortMenuOpen READ sortMenuOpen NOTIFY sortMenuOpenChanged)
    Q_PROPERTY(QString settingsTitle READ settingsTitle CONSTANT)
    Q_PROPERTY(QString sortMenuTitle READ sortMenuTitle NOTIFY sortOptionChanged)
    Q_PROPERTY(bool sortMenuOnLeft READ sortMenuOnLeft NOTIFY sortMenuSideChanged)
    Q_PROPERTY(QString sortMenuArrow READ sortMenuArrow NOTIFY sortMenuSideChanged)
    Q_PROPERTY(QQmlListProperty<SortOptionRow> sortRows READ sortRowsList CONSTANT)
    Q_PROPERTY(QString quitTitle READ quitTitle CONSTANT)
    Q_PROPERTY(QQmlListProperty<MenuCommandRow> commandRows READ commandRowsList NOTIFY commandRowsChanged)
    Q_PROPERTY(bool showsCommands READ showsCommands NOTIFY commandRowsChanged)

public:
    explicit SettingsMenuState(QObject* parent = nullptr);

    [[nodiscard]] MessagesViewModel* model() const { return m_model; }
    void setModel(MessagesViewModel* model);

    [[nodiscard]] bool menuOpen() const { return m_menuOpen; }
    [[nodiscard]] bool sortMenuOpen() const { return m_sortMenuOpen; }
    [[nodiscard]] static QString settingsTitle();
    // "Contacts sort order:  " and the raw value of the model's option.
    [[nodiscard]] QString sortMenuTitle() const;
    // Whether the sort submenu opens on the left of its row, as placeSortMenu() found.
    [[nodiscard]] bool sortMenuOnLeft() const { return m_sortMenuOnLeft; }
    // The symbol of the sort row's arrow, which points to where the submenu opens.
    [[nodiscard]] QString sortMenuArrow() const;
    [[nodiscard]] const QList<SortOptionRow*>& sortRows() const { return m_sortRows; }
    [[nodiscard]] QQmlListProperty<SortOptionRow> sortRowsList();
    [[nodiscard]] static QString quitTitle();
    [[nodiscard]] const QList<MenuCommandRow*>& commandRows() const { return m_commandRows; }
    [[nodiscard]] QQmlListProperty<MenuCommandRow> commandRowsList();
    [[nodiscard]] bool showsCommands() const { return !m_commandRows.isEmpty(); }

    // Whether a submenu of `submenuWidth` opens on the right of its row (which
    // starts at `rowLeft` in a window `windowWidth` wide): where it fits inside the
    // window there, else on the left where it fits there, else on the side with
    // more room.
    [[nodiscard]] static bool submenuOpensRight(double rowLeft, double rowWidth, double submenuWidth,
                                                double windowWidth);
    // Finds the side the sort submenu opens on. The menu measures it as it opens,
    // so that the row's arrow points there before the submenu shows.
    Q_INVOKABLE void placeSortMenu(double rowLeft, double rowWidth, double submenuWidth, double windowWidth);

    // How Quit ends the application; tests put their own in place.
    static std::function<void()>& terminateAction();

    Q_INVOKABLE void toggleMenu();
    Q_INVOKABLE void menuClosed();
    Q_INVOKABLE void openSortMenu();
    Q_INVOKABLE void sortMenuClosed();
    Q_INVOKABLE void quit();

Q_SIGNALS:
    void modelChanged();
    void menuOpenChanged();
    void sortMenuOpenChanged();
    void sortOptionChanged();
    void sortMenuSideChanged();
    void commandRowsChanged();

private:
    void updateCommandRows();
    void selectSortOption(SortOption option);
    void updateChecks();
    void setMenuOpen(bool open);
    void setSortMenuOpen(bool open);

    QPointer<MessagesViewModel> m_model;
    QMetaObject::Connection m_connection;
    QList<SortOptionRow*> m_sortRows;
    QList<MenuCommandRow*> m_commandRows;
    bool m_menuOpen = false;
    bool m_sortMenuOpen = false;
    bool m_sortMenuOnLeft = false;
};
