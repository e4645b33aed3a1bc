import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes as Shapes
import Qt5Compat.GraphicalEffects
import ZULKit.UI
import VELK.Hive
import VELK.Home
import VELK.Messages

// ContentView's main content: a soft gradient under a card that holds the tab
// switch and the chosen tab.
Item {
    id: root

    // Made by ContentView's Repeater, whose one element is the view's state.
    required property ContentViewState modelData
    readonly property ContentViewState contentState: modelData

    Shapes.Shape {
        objectName: "background"
        anchors.fill: parent

        Shapes.ShapePath {
            strokeColor: "transparent"
            fillGradient: Shapes.LinearGradient {
                x1: 0
                y1: 0
                x2: root.width
                y2: root.height
                GradientStop {
                    position: 0
                    color: root.contentState.gradientStart
                }
                GradientStop {
                    position: 1
                    color: root.contentState.gradientEnd
                }
            }
            startX: 0
            startY: 0
            PathLine {
                x: root.width
                y: 0
            }
            PathLine {
                x: root.width
                y: root.height
            }
            PathLine {
                x: 0
                y: root.height
            }
            PathLine {
                x: 0
                y: 0
            }
        }
    }

    // The card's shadow: black at a tenth, 10 points soft, 5 points down.
    Rectangle {
        id: cardShadow
        anchors.fill: card
        anchors.topMargin: 5
        anchors.bottomMargin: -5
        radius: 20
        color: "#1a000000"
        visible: false
    }
    FastBlur {
        objectName: "cardShadow"
        anchors.fill: cardShadow
        source: cardShadow
        cached: true
        radius: 10
        transparentBorder: true
    }

    // The card's rounded corners are drawn by the pieces that reach them, not by
    // clipping the card through a layer: a layer would draw all of the card again
    // and mask it at every change inside it, a row's time every second, which costs
    // a display without a GPU more than the rest of the window.
    Rectangle {
        id: card
        objectName: "card"
        anchors.fill: parent
        radius: 20
        color: Theme.ultraThinMaterial

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Item {
                objectName: "pickerBar"
                Layout.fillWidth: true
                Layout.preferredHeight: picker.implicitHeight + 2 * Theme.padding

                // Rounded at the card's top corners only.
                Item {
                    anchors.fill: parent
                    clip: true

                    Rectangle {
                        anchors.fill: parent
                        anchors.bottomMargin: -card.radius
                        radius: card.radius
                        color: Theme.ultraThinMaterial
                    }
                }

                SegmentedPicker {
                    id: picker
                    objectName: "viewPicker"
                    anchors.fill: parent
                    anchors.margins: Theme.padding
                    contentState: root.contentState
                }
            }

            Item {
                objectName: "selectedContent"
                Layout.fillWidth: true
                Layout.fillHeight: true

                // Rounded at the card's bottom corners only.
                Item {
                    anchors.fill: parent
                    clip: true

                    Rectangle {
                        anchors.fill: parent
                        anchors.topMargin: -card.radius
                        radius: card.radius
                        color: Theme.ultraThinMaterial
                    }
                }

                Repeater {
                    model: root.contentState.hiveTab
                    // Bubbles reach the card's bottom corners: the hive alone is
                    // clipped to them, and it draws nothing new while at rest.
                    delegate: HiveView {
                        required property ContentViewState modelData
                        objectName: "hiveView"
                        anchors.fill: parent
                        viewModel: modelData.hiveViewModel
                        layer.enabled: true
                        layer.effect: RoundedClip {
                            cornerRadius: 20
                            roundsTop: false
                        }
                    }
                }
                Repeater {
                    model: root.contentState.messagesTabs
                    delegate: MessagesView {
                        required property MessagesTab tab
                        objectName: "messagesView"
                        anchors.fill: parent
                        visible: !tab.retiring
                        retiring: tab.retiring
                        model: tab.model
                        onTakenDown: tab.takenDown()
                    }
                }
            }
        }
    }
}
