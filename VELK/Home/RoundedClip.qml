import QtQuick
import Qt5Compat.GraphicalEffects

// A layer effect that clips the layer to a rounded rectangle.
OpacityMask {
    id: root

    required property real cornerRadius

    maskSource: mask

    Rectangle {
        id: mask
        anchors.fill: parent
        radius: root.cornerRadius
        visible: false
    }
}
