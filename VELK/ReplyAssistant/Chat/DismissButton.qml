import QtQuick
import QtQuick.Templates as T
import ZULKit.UI as UI
import VELK.ReplyAssistant.Chat

// The "GHOST" capsule at the end of a row header: a press hides it in a puff of
// smoke and runs the row's action a moment later.
Item {
    id: root

    // The row's group: a new one shows the button afresh.
    required property var group
    // The action to run after a press (ChatViewState.dismissAction).
    required property var didTapDismissButton

    implicitWidth: capsule.implicitWidth
    implicitHeight: capsule.implicitHeight

    onGroupChanged: buttonState.reset()

    DismissButtonState {
        id: buttonState
        objectName: "dismissButtonState"
    }

    T.Button {
        id: capsule
        objectName: "dismissButton"
        anchors.centerIn: parent
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        padding: 6
        text: buttonState.title
        enabled: buttonState.isVisible
        opacity: buttonState.capsuleOpacity
        scale: buttonState.capsuleScale

        contentItem: Text {
            text: capsule.text
            font: UI.Theme.body
            color: "white"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        background: Rectangle {
            radius: height / 2
            color: UI.Theme.withOpacity(UI.Theme.blue, 0.4)
        }

        onClicked: buttonState.dismissTapped(root.didTapDismissButton)
    }

    // The puff of smoke: a few grey clouds that swell and fade where the capsule was.
    Item {
        id: smoke
        objectName: "smoke"
        anchors.centerIn: parent
        width: capsule.width
        height: capsule.height
        visible: buttonState.smokeVisible

        // Made for a press only: five clouds in every row of a long list cost more
        // than the rest of the button.
        Loader {
            id: clouds
            anchors.fill: parent
            active: buttonState.smokeVisible

            sourceComponent: Item {
                id: puffs

                property real progress: 0

                SmokePuff {
                    progress: puffs.progress
                    dx: -0.3
                    dy: 0.0
                    size: 0.9
                }
                SmokePuff {
                    progress: puffs.progress
                    dx: 0.0
                    dy: -0.25
                    size: 1.1
                }
                SmokePuff {
                    progress: puffs.progress
                    dx: 0.28
                    dy: 0.05
                    size: 0.8
                }
                SmokePuff {
                    progress: puffs.progress
                    dx: -0.1
                    dy: 0.3
                    size: 0.7
                }
                SmokePuff {
                    progress: puffs.progress
                    dx: 0.15
                    dy: 0.25
                    size: 0.75
                }
            }
        }
        Binding {
            target: clouds.item
            property: "progress"
            value: buttonState.smokeProgress
        }
    }
}
