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

    // One circle in the colour the grey gives over the thin material: two stacked
    // circles cost a second item (and its drawing) in every row of a long list.
    Rectangle {
        objectName: "initialsAvatar"
        anchors.fill: parent
        visible: !root.hasImage
        radius: width / 2
        color: {
            const base = UI.Theme.thinMaterial;
            const top = UI.Theme.withOpacity(UI.Theme.grey, 0.8);
            const alpha = top.a + base.a * (1 - top.a);
            const mix = (over, under) => (over * top.a + under * base.a * (1 - top.a)) / alpha;
            return Qt.rgba(mix(top.r, base.r), mix(top.g, base.g), mix(top.b, base.b), alpha);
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
