import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import ZULKit.UI as UI
import VELK.ReplyAssistant.Chat

// The lower part of a row: the sender's waiting messages as bubbles and, while
// the row is the open one, a preview of the reply under the pointer and one
// button per drafted option.
//
// Plain columns, not layouts: a wrapped text's height follows its width, and a
// layout does not follow that. It measured a bubble at the width the bubble had
// before, set a width rounded to whole pixels (a fraction narrower than a one-line
// text, which wrapped) and kept that height when the text went back to one line.
Column {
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

    Column {
        id: bubbles
        objectName: "bubbles"
        width: root.width
        spacing: 8

        Repeater {
            objectName: "bubbleRepeater"
            model: rowState.messageTexts

            delegate: Rectangle {
                id: bubble

                required property string modelData

                objectName: "messageBubble"
                // As wide as its text, and no wider than the row: the text wraps then.
                width: Math.min(bubbleText.implicitWidth + 2 * UI.Theme.padding, bubble.parent.width)
                height: bubbleText.height + 2 * UI.Theme.padding
                radius: 10
                color: UI.Theme.withOpacity(UI.Theme.grey, 0.2)

                Text {
                    id: bubbleText
                    x: UI.Theme.padding
                    y: UI.Theme.padding
                    width: bubble.width - 2 * UI.Theme.padding
                    text: bubble.modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: UI.Theme.body
                    color: UI.Theme.primaryForeground
                }
            }
        }
    }

    // Made while the row is the open one only: every row of a long list is built up
    // front, and the panel (preview, effects, buttons) would be most of each row.
    Item {
        objectName: "replyPanel"
        width: root.width
        height: panelLoader.height + 4
        visible: rowState.isVisible

        Loader {
            id: panelLoader
            y: 4
            width: parent.width
            active: rowState.isVisible
            sourceComponent: panel
        }
    }
    Binding {
        target: panelLoader.item
        property: "replyState"
        value: rowState
    }

    Component {
        id: panel

        ColumnLayout {
            id: panelContent

            // The row's state, handed over by the Binding above once the panel is made.
            property AIAssistedReplyViewState replyState: null

            spacing: 8

            Item {
                objectName: "replyPreview"
                Layout.fillWidth: true
                Layout.leftMargin: UI.Theme.padding
                Layout.rightMargin: UI.Theme.padding
                Layout.preferredHeight: 60

                DropShadow {
                    anchors.fill: previewBackground
                    source: previewBackground
                    color: UI.Theme.withOpacity(UI.Theme.grey, 0.3)
                    radius: 5
                    horizontalOffset: 0
                    verticalOffset: 2
                    transparentBorder: true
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
                    text: panelContent.replyState ? panelContent.replyState.previewText : ""
                    textFormat: Text.PlainText
                    font: panelContent.replyState ? panelContent.replyState.previewFont : UI.Theme.title
                    color: panelContent.replyState ? panelContent.replyState.previewColor : UI.Theme.grey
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
                    model: panelContent.replyState ? panelContent.replyState.options : []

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
}
