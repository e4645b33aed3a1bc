import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import ZULKit.UI
import VELK.Messages

// The settings menu's rows: the sort submenu, a divider and Quit; where the
// desktop has no tray, the application's commands follow.
ColumnLayout {
    id: items

    required property SettingsMenuState menuState
    // The menu these rows are in.
    required property T.Popup menu

    spacing: 2

    // Where the submenu opens is measured each time the menu has opened in its
    // place, so that the submenu's row points there before the submenu shows.
    Connections {
        target: items.menu
        function onOpened() {
            items.menuState.placeSortMenu(sortMenuRow.mapToItem(null, 0, 0).x, sortMenuRow.width, sortMenu.width,
                                          sortMenuRow.Window.width)
        }
    }

    MenuRow {
        id: sortMenuRow
        objectName: "sortMenuRow"
        Layout.fillWidth: true
        text: items.menuState.sortMenuTitle
        symbolSource: Icons.source("arrow.up.arrow.down.circle")
        textColor: Theme.accent
        trailingSymbolSource: Icons.source(items.menuState.sortMenuArrow)
        onHoveredChanged: {
            if (sortMenuRow.hovered)
                items.menuState.openSortMenu()
        }
        onClicked: items.menuState.openSortMenu()

        T.Popup {
            id: sortMenu
            objectName: "sortMenu"
            // Beside the menu, on the side where the window has room for it (see placeSortMenu).
            x: items.menuState.sortMenuOnLeft ? -sortMenu.width : sortMenuRow.width
            y: -4
            // Kept inside the window whatever happens.
            margins: 0
            padding: 4
            visible: items.menuState.sortMenuOpen
            // Escape closes the submenu first; the keyboard then goes back to the menu.
            focus: true
            closePolicy: T.Popup.CloseOnEscape
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding

            onClosed: items.menuState.sortMenuClosed()

            background: MenuBackground {}
            contentItem: SortMenuItems {
                menuState: items.menuState
            }
        }
    }

    Rectangle {
        objectName: "menuDivider"
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        Layout.topMargin: 3
        Layout.bottomMargin: 3
        color: Theme.separator
    }

    MenuRow {
        objectName: "quitRow"
        Layout.fillWidth: true
        text: items.menuState.quitTitle
        onClicked: items.menuState.quit()
    }

    Rectangle {
        objectName: "commandsDivider"
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        Layout.topMargin: 3
        Layout.bottomMargin: 3
        color: Theme.separator
        visible: items.menuState.showsCommands
    }

    Repeater {
        model: items.menuState.commandRows

        delegate: ColumnLayout {
            id: command

            required property MenuCommandRow modelData

            Layout.fillWidth: true
            spacing: 0

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                Layout.topMargin: 3
                Layout.bottomMargin: 3
                color: Theme.separator
                visible: command.modelData.separator
            }
            MenuRow {
                objectName: "commandRow"
                Layout.fillWidth: true
                text: command.modelData.title
                enabled: command.modelData.enabled
                textColor: command.modelData.enabled ? Theme.primaryForeground : Theme.secondaryForeground
                visible: !command.modelData.separator
                onClicked: command.modelData.choose()
            }
        }
    }
}
