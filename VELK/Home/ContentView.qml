import QtQuick
import VELK.Home

// The main window's content: the permission screen until both grants are given,
// then a card with a segmented switch between the hive and the list of messages.
Item {
    id: root

    // The shared AppModel.
    required property QtObject model

    implicitWidth: 600
    implicitHeight: 800

    ContentViewState {
        id: viewState
        model: root.model
        windowVisibility: root.Window.visibility
    }

    PermissionsView {
        objectName: "permissionsView"
        anchors.fill: parent
        visible: viewState.showsPermissions
        model: root.model
    }

    MainContent {
        objectName: "mainContent"
        anchors.fill: parent
        visible: viewState.hasRequiredPermissions
        contentState: viewState
    }
}
