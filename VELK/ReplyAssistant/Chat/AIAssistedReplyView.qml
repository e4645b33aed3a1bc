import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import ZULKit.UI as UI
import VELK.ReplyAssistant.Chat

// The lower part of a row: the sender's waiting messages as bubbles and, while
// the row is the open one, a preview of the reply under the pointer and one
// button per drafted option.
ColumnLayout {
    id: root

    // The row's MessageGroup.
    required property var group
    // The list: its model and the row callbacks.
    required property ChatViewState list

    spacing: UI.Theme.spacing

    Component.onCompleted: rowState.handleAppear()

    AIAssistedReplyViewState {
        id: rowState
        objectName: "replyViewState"
        list: root.list
        group: root.group
    }

    HoverHandler {
        id: rowHover
        onHoveredChanged: rowState.handleHover(rowHover.hovered)
        onPointChanged: rowState.handlePointerMoved(rowHover.point.scenePosition)
    }

    ColumnLayout {
        objectName: "bubbles"
        Layout.fillWidth: true
        // Not bounded by the bubbles: they wrap at whatever width the row gives.
        Layout.maximumWidth: Infinity
        spacing: 8

        Repeater {
            objectName: "bubbleRepeater"
            model: rowState.messageTexts

            delegate: Rectangle {
                id: bubble

                required property string modelData

                objectName: "messageBubble"
                // As wide as its text, and no wider than the row: the text wraps then.
                Layout.alignment: Qt.AlignLeft
                Layout.fillWidth: true
                Layout.maximumWidth: bubble.implicitWidth
                implicitWidth: bubbleText.implicitWidth + 2 * UI.Theme.padding
                implicitHeight: bubbleText.implicitHeight + 2 * UI.Theme.padding
                radius: 10
                color: UI.Theme.withOpacity(UI.Theme.grey, 0.2)

                Text {
                    id: bubbleText
                    anchors.fill: parent
                    anchors.margins: UI.Theme.padding
                    text: bubble.modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: UI.Theme.body
                    color: UI.Theme.primaryForeground
                }
            }
        }
    }

    ColumnLayout {
        objectName: "replyPanel"
        Layout.fillWidth: true
        Layout.topMargin: 4
        spacing: 8
        visible: rowState.isVisible

        Item {
            objectName: "replyPreview"
            Layout.fillWidth: true
            Layout.leftMargin: UI.Theme.padding
            Layout.rightMargin: UI.Theme.padding
            Layout.preferredHeight: 60

            // Made while the panel shows only: an effect in every row of a long list
            // costs more than the rest of the row.
            Loader {
                id: previewShadow
                anchors.fill: previewBackground
                active: rowState.isVisible

                sourceComponent: DropShadow {
                    color: UI.Theme.withOpacity(UI.Theme.grey, 0.3)
                    radius: 5
                    horizontalOffset: 0
                    verticalOffset: 2
                    transparentBorder: true
                }
            }
            Binding {
                target: previewShadow.item
                property: "source"
                value: previewBackground
            }
            Rectangle {
                id: previewBackground
                objectName: "previewBackground"
                anchors.fill: parent
                radius: 20
                color: "white"
            }
            Text {
                objectName: "previewText"
                anchors.fill: parent
                anchors.leftMargin: UI.Theme.padding
                anchors.rightMargin: UI.Theme.padding
                text: rowState.previewText
                textFormat: Text.PlainText
                font: rowState.previewFont
                color: rowState.previewColor
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter

                Behavior on color {
                    ColorAnimation {
                        duration: 200
                        easing.type: Easing.InOutQuad
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "options"
            Layout.alignment: Qt.AlignHCenter
            spacing: 8

            Repeater {
                objectName: "optionRepeater"
                model: rowState.options

                delegate: T.Button {
                    id: option

                    required property ChoiceItem modelData

                    objectName: "optionButton"
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: implicitContentWidth + leftPadding + rightPadding
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    padding: 8
                    hoverEnabled: true
                    text: option.modelData.text

                    contentItem: Text {
                        text: option.text
                        textFormat: Text.PlainText
                        font: UI.Theme.body
                        color: UI.Theme.primaryForeground
                    }
                    background: Rectangle {
                        radius: 8
                        color: UI.Theme.withOpacity(UI.Theme.blue, 0.1)
                    }

                    onHoveredChanged: option.modelData.hover(option.hovered)
                    onClicked: option.modelData.choose()
                }
            }
        }
    }
}
