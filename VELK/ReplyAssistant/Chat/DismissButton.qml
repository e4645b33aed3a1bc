import QtQuick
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

    // A plain capsule rather than a button control: every row of a long list has one,
    // built up front, and a control (with its style hooks, pressed and hover tracking)
    // cost more than all the rest of the button. It keeps what the control gave a user:
    // a tap, Tab and the space bar, and its role and name for assistive tools.
    Rectangle {
        id: capsule
        objectName: "dismissButton"

        readonly property string text: buttonState.title
        readonly property real padding: 6

        function press() {
            buttonState.dismissTapped(root.didTapDismissButton);
        }

        anchors.centerIn: parent
        implicitWidth: label.implicitWidth + 2 * capsule.padding
        implicitHeight: label.implicitHeight + 2 * capsule.padding
        radius: height / 2
        color: UI.Theme.withOpacity(UI.Theme.blue, 0.4)
        enabled: buttonState.isVisible
        opacity: buttonState.capsuleOpacity
        scale: buttonState.capsuleScale
        activeFocusOnTab: true

        Accessible.role: Accessible.Button
        Accessible.name: capsule.text
        Accessible.onPressAction: capsule.press()
        Keys.onSpacePressed: capsule.press()

        Text {
            id: label
            anchors.fill: parent
            anchors.margins: capsule.padding
            text: capsule.text
            font: UI.Theme.body
            color: "white"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        // Released over the capsule, however long held, as a button's click.
        MouseArea {
            anchors.fill: parent
            onClicked: capsule.press()
        }
    }

    // The puff of smoke: a few grey clouds that swell and fade where the capsule was.
    // Made for a press only: five clouds in every row of a long list cost more than
    // the rest of the button.
    Loader {
        id: clouds
        objectName: "smoke"
        anchors.centerIn: parent
        width: capsule.width
        height: capsule.height
        visible: buttonState.smokeVisible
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
