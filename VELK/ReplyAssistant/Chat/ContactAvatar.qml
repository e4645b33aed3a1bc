import QtQuick
import Qt5Compat.GraphicalEffects
import ZULKit.UI as UI

// A contact's picture filling a circle, or the initials on grey without one.
Item {
    id: root

    required property bool hasImage
    required property string imageSource
    required property string initials
    property real side: 36

    implicitWidth: root.side
    implicitHeight: root.side

    Image {
        id: picture
        objectName: "avatarImage"
        anchors.fill: parent
        source: root.imageSource
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: root.side * 2
        sourceSize.height: root.side * 2
        smooth: true
        visible: false
    }
    Rectangle {
        id: circle
        anchors.fill: parent
        radius: width / 2
        visible: false
    }
    OpacityMask {
        anchors.fill: parent
        source: picture
        maskSource: circle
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
