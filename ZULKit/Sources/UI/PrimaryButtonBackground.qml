import QtQuick
import Qt5Compat.GraphicalEffects

// PrimaryButton's fill and soft inner glow, drawn at the button's saturation.
Item {
    id: root

    required property color bgColor
    required property real cornerRadius
    required property real desaturation

    Item {
        id: drawing
        anchors.fill: parent
        visible: false

        Rectangle {
            id: fill
            anchors.fill: parent
            radius: root.cornerRadius
            color: root.bgColor
        }

        // Two strokes centred on the edge: a 6-point line blurred by 12 points
        // under a sharp 4-point line.
        Item {
            id: glow
            anchors.fill: parent
            visible: false

            Rectangle {
                id: wideStroke
                anchors.fill: parent
                anchors.margins: -3
                radius: root.cornerRadius + 3
                color: "transparent"
                border.width: 6
                border.color: root.bgColor
                visible: false
            }
            FastBlur {
                anchors.fill: wideStroke
                source: wideStroke
                radius: 12
                transparentBorder: true
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: -2
                radius: root.cornerRadius + 2
                color: "transparent"
                border.width: 4
                border.color: root.bgColor
            }
        }

        // Clipped to the button's shape, so only the glow's inner half shows.
        OpacityMask {
            anchors.fill: parent
            source: glow
            maskSource: fill
        }
    }

    Desaturate {
        objectName: "primaryButtonSaturation"
        anchors.fill: parent
        source: drawing
        desaturation: root.desaturation
    }
}
