import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl as Impl
import ZULKit.UI
import VELK.Messages

// The toolbar's gear menu: the sort order of the list, and Quit.
T.Button {
    id: gear

    required property MessagesViewModel model

    objectName: "settingsButton"
    text: menuState.settingsTitle
    display: T.AbstractButton.IconOnly
    implicitWidth: 32 + leftPadding + rightPadding
    implicitHeight: 16 + topPadding + bottomPadding
    padding: 3
    icon.source: Icons.source("gear")
    icon.width: 16
    icon.height: 16
    icon.color: Theme.secondaryForeground

    contentItem: Impl.IconLabel {
        display: gear.display
        icon: gear.icon
        text: gear.text
        font: gear.font
    }

    onClicked: menuState.toggleMenu()

    SettingsMenuState {
        id: menuState
        objectName: "settingsMenuState"
        model: gear.model
    }

    T.Popup {
        id: settingsMenu
        objectName: "settingsMenu"
        x: gear.width - width
        y: gear.height + 4
        // Kept inside the window whatever happens.
        margins: 0
        padding: 4
        visible: menuState.menuOpen
        // Open, the menu takes the keyboard, so Escape reaches it.
        focus: true
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding

        onClosed: menuState.menuClosed()

        background: MenuBackground {}
        contentItem: SettingsMenuItems {
            menuState: menuState
            menu: settingsMenu
        }
    }
}
