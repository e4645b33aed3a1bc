import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import ZULKit.UI as UI
import VELK.ReplyAssistant.Chat

// The reply list: one row per waiting sender (avatar, name, the time since the
// last message, the dismiss button, the messages and the reply panel) and, below
// it, the style in which replies are drafted.
Item {
    id: root

    // The first rows have been built (for an empty list: the list has loaded).
    readonly property bool firstRowsBuilt: viewState.firstRowsBuilt
    // The list is going: its rows are taken down a few at a time, until takenDown.
    property bool retiring: false
    // The order of the rows: a sort option's raw value; the newest first while empty.
    property string sortOption: ""
    readonly property bool takenDown: viewState.takenDown

    implicitWidth: 420
    implicitHeight: 560

    ChatViewState {
        id: viewState
        objectName: "chatViewState"
        sight: rowsInSight
        retiring: root.retiring
        sortOption: root.sortOption
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: UI.Theme.spacing

        Flickable {
            id: scroll
            objectName: "groupList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: rows.implicitHeight
            boundsBehavior: Flickable.StopAtBounds

            T.ScrollBar.vertical: T.ScrollBar {
                objectName: "scrollIndicator"
                policy: T.ScrollBar.AlwaysOn
                padding: 2
                // However long the list, the thumb stays long enough to take hold of.
                minimumSize: Math.min(1, 24 / Math.max(1, availableHeight))
                implicitWidth: 10
                contentItem: Rectangle {
                    implicitWidth: 6
                    radius: 3
                    color: UI.Theme.withOpacity(UI.Theme.grey, 0.6)
                }
            }

            // Every row is built, a few at a time, those in sight first; only those
            // in sight are drawn.
            RowsInSight {
                id: rowsInSight
                objectName: "rowsInSight"
                rows: rows
                viewportY: scroll.contentY - rows.y
                viewportHeight: scroll.height
                margin: scroll.height / 2
            }

            Column {
                id: rows
                width: scroll.width
                bottomPadding: 2

                Repeater {
                    objectName: "groupRows"
                    model: viewState.rows

                    onItemRemoved: (index, item) => viewState.rows.itemRemoved(item)

                    delegate: Item {
                        id: row

                        required property var group
                        required property string title
                        required property bool hasContact
                        required property bool hasImage
                        required property var avatar
                        required property string initials
                        required property string lastMessageTime
                        required property ChatViewState listState

                        // Set by RowsInSight once the column has placed the row, before
                        // anything is drawn. Out of sight the row keeps its size but draws
                        // nothing, and its time is not laid out again as it moves on.
                        property bool inSight: true

                        objectName: "groupRow"
                        width: row.parent.width
                        implicitHeight: rowContent.implicitHeight + 2 * UI.Theme.padding

                        // A plain column: a layout here, in every row of a long list built
                        // up front, cost more than it gave (each part simply spans the row).
                        Column {
                            id: rowContent
                            objectName: "rowContent"
                            visible: row.inSight
                            anchors.fill: parent
                            anchors.margins: UI.Theme.padding
                            topPadding: 20
                            spacing: 3

                            RowLayout {
                                objectName: "groupHeader"
                                width: rowContent.width
                                spacing: UI.Theme.spacing

                                ContactAvatar {
                                    objectName: "avatar"
                                    visible: row.hasContact
                                    side: 36
                                    hasImage: row.hasImage
                                    image: row.avatar
                                    initials: row.initials
                                }
                                Text {
                                    objectName: "groupTitle"
                                    text: row.title
                                    textFormat: Text.PlainText
                                    font: UI.Theme.headline
                                    color: UI.Theme.primaryForeground
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                                DismissButton {
                                    objectName: "rowDismissButton"
                                    group: row.group
                                    didTapDismissButton: row.listState.dismissAction(row.group)
                                }
                            }

                            Text {
                                objectName: "lastMessageTime"
                                // Empty out of sight, where the time changes without a text
                                // to lay out again. An empty text is a line high all the same,
                                // and as wide as the row so that the column keeps its place.
                                width: rowContent.width
                                text: row.inSight ? row.lastMessageTime : ""
                                font: UI.Theme.caption
                                color: UI.Theme.secondaryForeground
                            }

                            AIAssistedReplyView {
                                objectName: "replyView"
                                width: rowContent.width
                                group: row.group
                                list: row.listState
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            objectName: "stylePicker"
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: UI.Theme.padding
            spacing: UI.Theme.spacing

            Text {
                objectName: "stylePickerTitle"
                text: viewState.styleTitle
                font: UI.Theme.body
                color: UI.Theme.primaryForeground
            }

            Rectangle {
                objectName: "styleSegments"
                implicitWidth: segments.implicitWidth + 4
                implicitHeight: segments.implicitHeight + 4
                radius: 7
                color: UI.Theme.separator

                Row {
                    id: segments
                    anchors.centerIn: parent
                    spacing: 2

                    Repeater {
                        objectName: "styleSegmentRepeater"
                        model: viewState.styleOptions

                        delegate: T.Button {
                            id: segment

                            required property ChoiceItem modelData

                            objectName: "styleSegment"
                            implicitWidth: Math.max(96, implicitContentWidth + leftPadding + rightPadding)
                            implicitHeight: implicitContentHeight + topPadding + bottomPadding
                            topPadding: 4
                            bottomPadding: 4
                            leftPadding: 12
                            rightPadding: 12
                            checkable: false
                            checked: segment.modelData.selected
                            text: segment.modelData.text

                            contentItem: Text {
                                text: segment.text
                                font: UI.Theme.body
                                color: UI.Theme.primaryForeground
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            background: Rectangle {
                                radius: 5
                                color: "white"
                                visible: segment.checked
                            }

                            onClicked: segment.modelData.choose()
                        }
                    }
                }
            }
        }
    }
}
