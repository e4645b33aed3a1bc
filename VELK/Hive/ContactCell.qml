import QtQuick
import Qt5Compat.GraphicalEffects
import ZULKit.UI
import VELK.Hive

// One bubble of the hive: the contact's photo, or its initials on blue, in a
// white ring, the number of waiting messages on a badge at the top-right corner,
// all shadowed, and around it a hit box a little larger than the spacing, so a
// click between two bubbles still lands on one (the one drawn last).
Item {
    id: root

    required property string contactName
    // A picture, or an empty one.
    required property var contactImage
    required property int messageCount

    // A left click on the hit box; a right click, asking for the context menu.
    signal tapped
    signal contextMenuRequested

    implicitWidth: HiveLayout.cellSize
    implicitHeight: HiveLayout.cellSize

    ContactCellState {
        id: cellState
        name: root.contactName
        image: root.contactImage
    }

    Item {
        objectName: "hitBox"
        anchors.centerIn: parent
        width: HiveLayout.hitBoxSize
        height: HiveLayout.hitBoxSize

        // Neighbouring hit boxes overlap by a little. Pressed there, the bubble
        // drawn last takes the press for itself, so the one beneath never sees
        // the release: one click, one bubble. A drag still pans: the grid's drag
        // handler takes the press over once it moves far enough.
        TapHandler {
            objectName: "tapHandler"
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: root.tapped()
        }
        TapHandler {
            objectName: "contextMenuHandler"
            acceptedButtons: Qt.RightButton
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: root.contextMenuRequested()
        }
    }

    // The bubble with the badge, drawn through the second shadow.
    Item {
        id: bubbleWithBadge
        width: HiveLayout.cellSize
        height: HiveLayout.cellSize
        anchors.centerIn: parent
        visible: false

        // The circle and its ring, drawn through the first shadow.
        Item {
            id: bubble
            anchors.fill: parent
            visible: false

            Rectangle {
                objectName: "initialsBackground"
                anchors.fill: parent
                radius: HiveLayout.cellRadius
                color: Theme.thinMaterial
                visible: cellState.showsInitials

                Rectangle {
                    anchors.fill: parent
                    radius: HiveLayout.cellRadius
                    color: Theme.blue
                    opacity: HiveLayout.initialsOpacity
                }
            }
            ContactPhoto {
                objectName: "photo"
                anchors.fill: parent
                image: cellState.photo
                visible: cellState.showsPhoto
            }
            Rectangle {
                objectName: "ring"
                anchors.fill: parent
                radius: HiveLayout.cellRadius
                color: "transparent"
                border.color: "white"
                border.width: HiveLayout.ringWidth
                antialiasing: true
            }
        }
        DropShadow {
            anchors.fill: bubble
            source: bubble
            radius: HiveLayout.shadowRadius
            color: HiveLayout.shadowColor
            transparentBorder: true
        }
        Badge {
            objectName: "badge"
            anchors.top: parent.top
            anchors.right: parent.right
            value: root.messageCount
        }
    }
    DropShadow {
        anchors.fill: bubbleWithBadge
        source: bubbleWithBadge
        radius: HiveLayout.shadowRadius
        color: HiveLayout.shadowColor
        transparentBorder: true
    }

    Text {
        objectName: "initials"
        anchors.centerIn: parent
        width: HiveLayout.cellSize
        height: HiveLayout.cellSize
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: cellState.initials
        visible: cellState.showsInitials
        textFormat: Text.PlainText
        color: "white"
        font: HiveLayout.initialsFont
    }
}
