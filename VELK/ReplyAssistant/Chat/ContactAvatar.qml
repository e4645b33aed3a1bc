import QtQuick
import ZULKit.UI as UI

// A contact's picture filling a circle, or the initials on grey without one.
Item {
    id: root

    required property bool hasImage
    // The picture at the avatar's size (a QImage).
    required property var image
    required property string initials
    property real side: 36

    implicitWidth: root.side
    implicitHeight: root.side

    UI.ContactPhoto {
        objectName: "avatarImage"
        anchors.fill: parent
        image: root.image
        visible: root.hasImage
    }

    Item {
        objectName: "initialsAvatar"
        anchors.fill: parent
        visible: !root.hasImage

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: UI.Theme.thinMaterial
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: UI.Theme.withOpacity(UI.Theme.grey, 0.8)
        }
        Text {
            objectName: "initials"
            anchors.centerIn: parent
            text: root.initials
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: "white"
        }
    }
}
