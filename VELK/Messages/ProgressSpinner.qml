import QtQuick
import ZULKit.UI

// The progress indicator: twelve spokes turning while it is shown.
Item {
    id: spinner

    implicitWidth: 28
    implicitHeight: 28

    Item {
        id: wheel
        anchors.fill: parent

        Repeater {
            model: 12

            delegate: Rectangle {
                id: spoke

                required property int index

                x: spoke.parent.width / 2 - width / 2
                y: 0
                width: 2.5
                height: spoke.parent.height * 0.28
                radius: width / 2
                color: Theme.secondaryForeground
                opacity: 0.2 + 0.8 * spoke.index / 12
                transform: Rotation {
                    origin.x: spoke.width / 2
                    origin.y: spoke.parent.height / 2
                    angle: spoke.index * 30
                }
            }
        }

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: spinner.visible
        }
    }
}
