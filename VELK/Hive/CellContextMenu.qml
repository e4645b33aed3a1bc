import QtQuick
import QtQuick.Templates as T
import ZULKit.UI

// A bubble's context menu: one item, which dismisses the sender's messages.
T.Menu {
    id: menu

    required property string ghostTitle

    signal ghost

    objectName: "cellContextMenu"
    implicitWidth: 160
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 4

    contentItem: ListView {
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: false
        currentIndex: menu.currentIndex
    }

    background: Rectangle {
        radius: 6
        color: Theme.windowBackground
        border.color: Theme.separator
    }

    T.MenuItem {
        id: ghostItem
        objectName: "ghostItem"
        width: menu.availableWidth
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        topPadding: 4
        bottomPadding: 4
        leftPadding: 10
        rightPadding: 10
        text: menu.ghostTitle
        font: Theme.body

        contentItem: Text {
            text: ghostItem.text
            font: ghostItem.font
            color: Theme.primaryForeground
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 4
            color: Theme.separator
            visible: ghostItem.highlighted
        }

        onTriggered: menu.ghost()
    }
}
