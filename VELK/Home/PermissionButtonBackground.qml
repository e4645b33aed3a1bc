import QtQuick
import ZULKit.UI

// The bordered button's face, shaded while pressed.
Rectangle {
    id: root

    required property bool pressed

    radius: 6
    color: "white"
    border.color: Theme.separator

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: Theme.separator
        visible: root.pressed
    }
}
