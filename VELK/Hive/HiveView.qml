import QtQuick
import VELK.Hive

// The hive tab: every waiting sender as a bubble in a honeycomb, full size near
// the middle of the window and shrinking towards its border; a bubble exists only
// while its slot is near the part of the grid in view. Drag to pan, pinch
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
        looks.parentItem: lookHolder
        looks.component: Component {
            BubbleLook {}
        }
        shown: root.visible
        dragging: dragHandler.active
        pinching: pinchHandler.active
        areaSize: Qt.size(scrollContainer.width, scrollContainer.height)
        onMenuRequested: cellMenu.popup()
    }

    // Where the looks the bubbles share live; never shown here.
    Item {
        id: lookHolder
        objectName: "bubbleLooks"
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

            // The whole grid's place; only the bubbles near the part in view exist,
            // each in its slot.
            Item {
                objectName: "grid"
                readonly property int columns: viewState.columns
                anchors.centerIn: parent
                width: viewState.gridSize.width
                height: viewState.gridSize.height

                Repeater {
                    model: viewState.cells

                    delegate: Item {
                        id: cellContainer

                        required property string groupId
                        required property string contactName
                        required property var contactImage
                        required property real slotX
                        required property real slotY

                        objectName: "cellContainer"
                        x: cellContainer.slotX
                        y: cellContainer.slotY
                        width: HiveLayout.cellSize
                        height: HiveLayout.cellSize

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
                            look: cellState.look as BubbleLook
                            onTapped: cellState.openConversation()
                            onContextMenuRequested: cellState.requestMenu()
                        }
                    }
                }
            }
        }
    }

    // One context menu for every bubble, opened on the bubble asking for it.
    CellContextMenu {
        id: cellMenu
        ghostTitle: viewState.ghostTitle
        onGhost: viewState.ghostMenuGroup()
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
