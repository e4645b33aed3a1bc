import QtQuick
import VELK.Hive

// The hive tab: every waiting sender as a bubble in a honeycomb, full size near
// the middle of the window and shrinking towards its border. Drag to pan, pinch
// (or Ctrl + wheel) to zoom; click a bubble to open the conversation, right-click
// it to ghost the sender.
Item {
    id: root

    required property HiveViewModel viewModel

    implicitWidth: 600
    implicitHeight: 800

    HiveViewState {
        id: viewState
        viewModel: root.viewModel
        shown: root.visible
        dragging: dragHandler.active
        pinching: pinchHandler.active
        areaSize: Qt.size(scrollContainer.width, scrollContainer.height)
    }

    Flickable {
        id: scrollContainer
        objectName: "scrollContainer"
        anchors.fill: parent
        clip: true
        // Dragging pans the grid; the scroll area only frames it.
        interactive: false
        contentWidth: viewState.gridAreaSize.width
        contentHeight: viewState.gridAreaSize.height

        Item {
            objectName: "gridContent"
            width: viewState.gridAreaSize.width
            height: viewState.gridAreaSize.height
            x: viewState.contentOffset.x
            y: viewState.contentOffset.y
            scale: viewState.gridScale

            Grid {
                objectName: "grid"
                anchors.centerIn: parent
                columns: viewState.columns
                columnSpacing: HiveLayout.itemSpacing
                rowSpacing: HiveLayout.rowSpacing

                Repeater {
                    model: root.viewModel.messageGroups

                    delegate: Item {
                        id: cellContainer

                        required property string groupId
                        required property bool hasContact
                        required property string contactName
                        required property var contactImage
                        required property int messageCount

                        objectName: "cellContainer"
                        width: HiveLayout.cellSize
                        height: HiveLayout.cellSize
                        // A group without a contact takes no place in the grid.
                        visible: cellContainer.hasContact

                        HiveCellState {
                            id: cellState
                            item: cellContainer
                            groupId: cellContainer.groupId
                        }

                        ContactCell {
                            objectName: "contactCell"
                            width: HiveLayout.cellSize
                            height: HiveLayout.cellSize
                            x: cellState.xOffset
                            scale: cellState.scale
                            contactName: cellContainer.contactName
                            contactImage: cellContainer.contactImage
                            messageCount: cellContainer.messageCount
                            onTapped: cellState.openConversation()
                            onContextMenuRequested: cellMenu.popup()
                        }

                        CellContextMenu {
                            id: cellMenu
                            ghostTitle: cellState.ghostTitle
                            onGhost: cellState.ghost()
                        }
                    }
                }
            }
        }
    }

    DragHandler {
        id: dragHandler
        objectName: "panHandler"
        target: null
        dragThreshold: HiveLayout.dragMinimumDistance
        onTranslationChanged: viewState.dragUpdated(dragHandler.translation)
    }
    PinchHandler {
        id: pinchHandler
        objectName: "zoomHandler"
        target: null
        onUpdated: viewState.pinchUpdated(pinchHandler.activeScale)
    }
    WheelHandler {
        objectName: "wheelZoomHandler"
        target: null
        acceptedModifiers: Qt.ControlModifier
        onWheel: event => viewState.wheelZoomed(event.angleDelta)
    }
}
