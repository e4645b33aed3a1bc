import QtQuick
import QtQuick.Templates as T
import ZULKit.UI
import VELK.Hive

// A count in white on a red capsule.
T.Label {
    id: root

    required property int value

    text: badgeState.text
    color: "white"
    font: Theme.body
    leftPadding: 8
    rightPadding: 8

    BadgeState {
        id: badgeState
        value: root.value
    }

    background: Rectangle {
        // A capsule: the radius is held to half the height.
        radius: 1000
        gradient: Gradient {
            GradientStop {
                position: 0
                color: badgeState.gradientTop
            }
            GradientStop {
                position: 1
                color: badgeState.gradientBottom
            }
        }
    }
}
