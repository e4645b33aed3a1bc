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
        radius: 10
        transparentBorder: true
    }

    Rectangle {
        id: card
        objectName: "card"
        anchors.fill: parent
        radius: 20
        color: Theme.ultraThinMaterial
        layer.enabled: true
        layer.effect: RoundedClip {
            cornerRadius: 20
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Rectangle {
                objectName: "pickerBar"
                Layout.fillWidth: true
                Layout.preferredHeight: picker.implicitHeight + 2 * Theme.padding
                color: Theme.ultraThinMaterial

                SegmentedPicker {
                    id: picker
                    objectName: "viewPicker"
                    anchors.fill: parent
                    anchors.margins: Theme.padding
                    contentState: root.contentState
                }
            }

            Rectangle {
                objectName: "selectedContent"
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: Theme.ultraThinMaterial

                Repeater {
                    model: root.contentState.hiveTab
                    delegate: HiveView {
                        required property ContentViewState modelData
                        objectName: "hiveView"
                        anchors.fill: parent
                        viewModel: modelData.hiveViewModel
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
