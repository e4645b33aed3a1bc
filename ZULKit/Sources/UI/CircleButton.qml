import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl as Impl
import ZULKit.UI

// A round icon button; `title` names it for assistive technology and is not shown.
// Its action is the `clicked` handler.
T.Button {
    id: control

    required property string title
    required property string symbol
    property color backgroundColor: Theme.separator
    property color foregroundColor: Theme.primaryForeground

    text: control.title
    display: T.AbstractButton.IconOnly
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: Theme.padding
    font: Theme.bold(Theme.title)
    icon.source: Icons.source(control.symbol)
    icon.width: control.font.pixelSize
    icon.height: control.font.pixelSize
    icon.color: control.foregroundColor

    // The label is 32 points wide whatever its icon.
    contentItem: Item {
        implicitWidth: 32
        implicitHeight: control.icon.height

        Impl.IconLabel {
            anchors.fill: parent
            display: control.display
            icon: control.icon
            text: control.text
            font: control.font
            color: control.foregroundColor
        }
    }

    background: Item {
        Rectangle {
            objectName: "circleButtonBackground"
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height)
            height: width
            radius: width / 2
            color: control.backgroundColor
        }
    }
}
