import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import ZULKit.UI
import VELK.Messages

// The settings menu's rows: the sort submenu, a divider and Quit.
ColumnLayout {
    id: items

    required property SettingsMenuState menuState

    spacing: 2

    MenuRow {
        id: sortMenuRow
        objectName: "sortMenuRow"
        Layout.fillWidth: true
        text: items.menuState.sortMenuTitle
        symbolSource: Icons.source("arrow.up.arrow.down.circle")
        textColor: Theme.accent
        trailingSymbolSource: Icons.source("chevron.right")
        onHoveredChanged: items.menuState.openSortMenu()
        onClicked: items.menuState.openSortMenu()

        T.Popup {
            objectName: "sortMenu"
            x: sortMenuRow.width
            y: -4
            padding: 4
            visible: items.menuState.sortMenuOpen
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
}
