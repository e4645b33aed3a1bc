import QtQuick
import QtQuick.Shapes
import ZULKit.UI

// A rainbow border for overlaying a view (anchors.fill the view), turning once
// every four seconds. When not animated there is no border at all.
Item {
    id: root

    property real cornerRadius: 32
    property real lineWidth: 4
    property bool animated: false
    // Start angle of the gradient, in degrees.
    property real gradientAngle: 0

    visible: root.animated

    Shape {
        anchors.fill: parent

        ShapePath {
            strokeColor: "transparent"
            strokeWidth: -1
            fillRule: ShapePath.OddEvenFill
            fillGradient: ConicalGradient {
                centerX: root.width / 2
                centerY: root.height / 2
                angle: root.gradientAngle
                GradientStop { position: 0.0; color: Theme.indigo }
                GradientStop { position: 0.25; color: Theme.blue }
                GradientStop { position: 0.5; color: Theme.red }
                GradientStop { position: 0.75; color: Theme.pink }
                GradientStop { position: 1.0; color: Theme.indigo }
            }

            PathSvg {
                path: Geometry.roundedRingPath(root.width, root.height, root.cornerRadius, root.lineWidth)
            }
        }
    }

    NumberAnimation {
        objectName: "runningBorderTurn"
        target: root
        property: "gradientAngle"
        from: 0
        to: 360
        duration: 4000
        loops: Animation.Infinite
        running: root.animated
    }
}
