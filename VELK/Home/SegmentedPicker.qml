import QtQuick
import QtQuick.Layouts
import ZULKit.UI
import VELK.Home

// The segmented switch between the two tabs, "Hive" first.
Rectangle {
    id: root

    required property ContentViewState contentState

    implicitWidth: row.implicitWidth + 4
    implicitHeight: row.implicitHeight + 4
    radius: 7
    color: Theme.separator

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 2
        spacing: 2

        PickerSegment {
            objectName: "hiveSegment"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: root.contentState.hiveTitle
            checked: root.contentState.showsHive
            onClicked: root.contentState.selectHive()
        }
        PickerSegment {
            objectName: "messagesSegment"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: root.contentState.messagesTitle
            checked: root.contentState.showsMessages
            onClicked: root.contentState.selectMessages()
        }
    }
}
