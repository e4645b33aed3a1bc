import QtQuick
import Qt5Compat.GraphicalEffects

// A layer effect that clips the layer to a rounded rectangle; with roundsTop
// false, to one whose top corners are square.
OpacityMask {
    id: root

    required property real cornerRadius
    property bool roundsTop: true

    maskSource: mask

    // The mask is the item's rectangle: a rounded rectangle reaching above it
    // leaves the top corners square.
    Item {
        id: mask
        anchors.fill: parent
        visible: false

        Rectangle {
            anchors.fill: parent
            anchors.topMargin: root.roundsTop ? 0 : -root.cornerRadius
            radius: root.cornerRadius
        }
    }
}
