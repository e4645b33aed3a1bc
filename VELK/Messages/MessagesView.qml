import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import ZULKit.UI
import VELK.ReplyAssistant.Chat
import VELK.Messages

// The "Messages" tab: a toolbar with the fetch period and the settings menu over
// a rounded card showing what the model's state calls for: a progress indicator,
// the error with a Retry button, or the reply list.
Item {
    id: root

    required property MessagesViewModel model
    // The tab was left: the list is taken down a few rows at a time, then takenDown.
    property bool retiring: false

    signal takenDown

    implicitWidth: 480
    implicitHeight: 640

    MessagesViewState {
        id: viewState
        objectName: "messagesViewState"
        model: root.model
        listBuilt: (chatViewLoader.item as ChatView)?.firstRowsBuilt ?? false
        retiring: root.retiring
        listTakenDown: (chatViewLoader.item as ChatView)?.takenDown ?? false
        onTakenDown: root.takenDown()
    }
    Binding {
        target: chatViewLoader.item
        property: "retiring"
        value: root.retiring
    }
    Binding {
        target: chatViewLoader.item
        property: "sortOption"
        value: root.model.sortOptionRawValue
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "toolbar"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing
            Layout.rightMargin: Theme.spacing
            Layout.preferredHeight: 38
            spacing: Theme.spacing

            Item {
                Layout.fillWidth: true
            }
            MessagesFetchPeriodView {
                objectName: "fetchPeriodView"
                model: root.model
            }
            Item {
                Layout.fillWidth: true
            }
            SettingsMenu {
                model: root.model
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: Theme.spacing

            // The shadow is cast by a plain shape of the card, not by the card: a
            // shadow of the card would draw all of it again into the effect and blur
            // it whenever anything in it changes, a row's time every second, which
            // costs a display without a GPU more than the rest of the window.
            Rectangle {
                id: cardShape
                anchors.fill: card
                radius: card.radius
                color: card.color
                visible: false
            }
            DropShadow {
                objectName: "cardShadow"
                anchors.fill: card
                source: cardShape
                cached: true
                color: Qt.rgba(0, 0, 0, 0.1)
                radius: 5
                horizontalOffset: 0
                verticalOffset: 2
                transparentBorder: true
            }

            Rectangle {
                id: card
                objectName: "card"
                anchors.fill: parent
                radius: 8
                color: Theme.ultraThinMaterial
                clip: true

                ProgressSpinner {
                    objectName: "progressIndicator"
                    anchors.centerIn: parent
                    visible: viewState.showsLoading
                }

                ColumnLayout {
                    objectName: "errorView"
                    anchors.centerIn: parent
                    width: parent.width - 2 * Theme.padding
                    spacing: Theme.spacing
                    visible: viewState.showsError

                    Text {
                        objectName: "errorText"
                        Layout.fillWidth: true
                        text: viewState.errorText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        font: Theme.body
                        color: Theme.primaryForeground
                    }
                    T.Button {
                        id: retryButton
                        objectName: "retryButton"
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: implicitContentWidth + leftPadding + rightPadding
                        implicitHeight: implicitContentHeight + topPadding + bottomPadding
                        topPadding: 4
                        bottomPadding: 4
                        leftPadding: 12
                        rightPadding: 12
                        text: viewState.retryTitle

                        contentItem: Text {
                            text: retryButton.text
                            font: Theme.body
                            color: "white"
                            horizontalAlignment: Text.AlignHCenter
                        }
                        background: Rectangle {
                            radius: 6
                            color: Theme.accent
                        }

                        onClicked: viewState.retry()
                    }
                    // The default action: Return presses Retry.
                    Shortcut {
                        sequences: ["Return", "Enter"]
                        enabled: viewState.showsError
                        onActivated: viewState.retry()
                    }
                }

                // A new list keeps the reply list; leaving the list for an
                // error makes a new one when the list comes back.
                Loader {
                    id: chatViewLoader
                    objectName: "chatViewLoader"
                    anchors.fill: parent
                    active: viewState.showsList
                    sourceComponent: ChatView {}
                }
            }
        }
    }
}
