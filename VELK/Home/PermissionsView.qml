import QtQuick
import QtQuick.Layouts
import ZULKit.UI
import VELK.Home

// Shown instead of the main content while a grant is missing: a title, a line of
// explanation and one card per missing grant.
Item {
    id: root

    // The shared AppModel.
    required property QtObject model

    PermissionsViewState {
        id: viewState
        model: root.model
        viewVisible: root.visible
        windowVisibility: root.Window.visibility
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 20

        Item {
            Layout.fillHeight: true
        }
        Text {
            objectName: "title"
            Layout.alignment: Qt.AlignHCenter
            text: viewState.title
            font: Theme.bold(Theme.largeTitle)
            color: Theme.primaryForeground
        }
        Text {
            objectName: "subtitle"
            Layout.alignment: Qt.AlignHCenter
            text: viewState.subtitle
            font: Theme.body
            color: Theme.primaryForeground
        }
        Item {
            Layout.fillHeight: true
        }
        RequestContactsPermissionView {
            objectName: "contactsCard"
            Layout.fillWidth: true
            visible: viewState.showsContactsCard
        }
        RequestFullDiskAccessView {
            objectName: "fullDiskAccessCard"
            Layout.fillWidth: true
            visible: viewState.showsFullDiskAccessCard
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
