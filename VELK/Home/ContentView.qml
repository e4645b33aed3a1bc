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

    Repeater {
        model: viewState.permissionsScreen
        delegate: PermissionsView {
            required property ContentViewState modelData
            objectName: "permissionsView"
            anchors.fill: parent
            model: modelData.model
        }
    }

    Repeater {
        model: viewState.mainContent
        delegate: MainContent {
            objectName: "mainContent"
            anchors.fill: parent
        }
    }
}
