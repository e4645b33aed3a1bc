import QtQuick
import ZULKit.UI
import VELK.Hive

// What the bubbles of one look share, drawn once into a texture of its own: the
// circle's shadow, the initials' blue over the thin material (or nothing: a photo
// lies beneath), the white ring, and the badge with the count at the top-right
// corner. Not shown itself; every bubble of this look shows its texture, over
// the shadow of the whole bubble.
Item {
    id: root

    required property bool initials
    required property int messageCount
    // The shadow of the whole bubble, which falls from the badge as well.
    readonly property url shadowSource: HiveLayout.shadowSource(root.initials, Qt.size(badge.width, badge.height))

    width: HiveLayout.cellSize
    height: HiveLayout.cellSize
    visible: false
    layer.enabled: true
    layer.smooth: true
    // A margin at the sides keeps the ring's soft edge whole in the texture, where
    // drawing it scaled reads a little beyond the bubble.
    layer.sourceRect: Qt.rect(-HiveLayout.shadowPadding, 0, width + 2 * HiveLayout.shadowPadding, height)

    Image {
        x: -HiveLayout.shadowPadding
        y: -HiveLayout.shadowPadding
        width: HiveLayout.cellSize + 2 * HiveLayout.shadowPadding
        height: HiveLayout.cellSize + 2 * HiveLayout.shadowPadding
        sourceSize.width: width
        sourceSize.height: height
        source: HiveLayout.firstShadowSource(root.initials)
    }
    Rectangle {
        objectName: "initialsBackground"
        anchors.fill: parent
        radius: HiveLayout.cellRadius
        color: Theme.thinMaterial
        visible: root.initials

        Rectangle {
            anchors.fill: parent
            radius: HiveLayout.cellRadius
            color: Theme.blue
            opacity: HiveLayout.initialsOpacity
        }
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
    Badge {
        id: badge
        objectName: "badge"
        anchors.top: parent.top
        anchors.right: parent.right
        value: root.messageCount
    }
}
