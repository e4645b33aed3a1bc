import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import ZULKit.UI
import VELK.Home

// A card of the permission screen: a warning symbol over a button that opens the
// grant's privacy settings pane. At most 160 points high, padded all round.
Item {
    id: root

    property alias permission: request.permission

    implicitWidth: content.implicitWidth + 2 * Theme.padding
    implicitHeight: content.implicitHeight + 2 * Theme.padding
    Layout.fillHeight: true
    Layout.maximumHeight: 160 + 2 * Theme.padding

    PermissionRequest {
        id: request
    }

    Rectangle {
        objectName: "cardBackground"
        anchors.fill: parent
        anchors.margins: Theme.padding
        radius: 10
        color: request.cardBackground
        clip: true

        ColumnLayout {
            id: content
            anchors.centerIn: parent
            spacing: Theme.spacing

            SymbolImage {
                objectName: "symbol"
                Layout.alignment: Qt.AlignHCenter
                Layout.margins: Theme.padding
                symbol: request.symbolName
                size: request.symbolSize
                color: request.symbolColor
            }
            T.Button {
                id: button
                objectName: "requestButton"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                leftPadding: 20
                rightPadding: 20
                topPadding: 10
                bottomPadding: 10
                text: request.buttonTitle
                font: Theme.body

                contentItem: Text {
                    text: button.text
                    font: button.font
                    color: Theme.primaryForeground
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: PermissionButtonBackground {
                    pressed: button.down
                }

                onClicked: request.openSettings()
            }
        }
    }
}
