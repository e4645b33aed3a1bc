import QtQuick
import VELK.Hive

// One bubble of the hive: the contact's photo, or its initials on blue, in a
// white ring, the number of waiting messages on a badge at the top-right corner,
// all shadowed, and around it a hit box a little larger than the spacing, so a
// click between two bubbles still lands on one (the one drawn last). A bubble is
// a handful of plain items: its shadow, its photo and its look (ring, blue and
// badge) are drawn once and shared with every bubble like it, so thousands in
// view cost no layers of their own.
Item {
    id: root

    required property string contactName
    // A picture, or an empty one.
    required property var contactImage
    // The look of bubbles like this one, shared (BubbleLooks); none draws no ring.
    required property BubbleLook look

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
        // handler takes the press over once it moves far enough. Mouse areas, not
        // tap handlers: a tap handler of Qt 6.4 whose press outlives the hive's
        // place in the window (another tab chosen meanwhile) ends it with a
        // warning, "QObject::disconnect: Unexpected nullptr parameter".
        MouseArea {
            objectName: "tapArea"
            anchors.fill: parent
            onClicked: root.tapped()
        }
        MouseArea {
            objectName: "contextMenuArea"
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: root.contextMenuRequested()
        }
    }

    // The shadow of the whole bubble with its badge: one picture, drawn once and
    // shared by every bubble alike.
    Image {
        objectName: "shadow"
        x: -HiveLayout.shadowPadding
        y: -HiveLayout.shadowPadding
        width: HiveLayout.cellSize + 2 * HiveLayout.shadowPadding
        height: HiveLayout.cellSize + 2 * HiveLayout.shadowPadding
        sourceSize.width: width
        sourceSize.height: height
        source: root.look ? root.look.shadowSource : ""
    }

    // The photo cut to the circle, one picture for every bubble with that photo.
    Image {
        objectName: "photo"
        width: HiveLayout.cellSize
        height: HiveLayout.cellSize
        sourceSize.width: width
        sourceSize.height: height
        source: cellState.photoSource
        visible: cellState.showsPhoto
    }
    // The ring, the initials' blue and the badge, drawn once for every bubble of this look.
    ShaderEffect {
        objectName: "look"
        x: -HiveLayout.shadowPadding
        width: HiveLayout.cellSize + 2 * HiveLayout.shadowPadding
        height: HiveLayout.cellSize
        property Item source: root.look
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
