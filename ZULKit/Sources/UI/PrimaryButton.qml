import QtQuick
import QtQuick.Templates as T
import ZULKit.UI

// A filled button with a soft inner glow of its own colour. Its label fills the
// width it is given; disabled, the whole button is drawn at a quarter of its
// colours' saturation.
T.Button {
    id: control

    property color bgColor: Theme.accent
    property real cornerRadius: 8
    property color foregroundColor: "white"

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 10
    spacing: 6
    font: Theme.body
    icon.width: 16
    icon.height: 16

    contentItem: PrimaryButtonLabel {
        iconSource: control.icon.source
        iconSize: control.icon.width
        iconColor: PrimaryButtonStyle.tint(control.foregroundColor, control.enabled)
        text: control.text
        font: control.font
        color: PrimaryButtonStyle.tint(control.foregroundColor, control.enabled)
        spacing: control.spacing
    }

    background: PrimaryButtonBackground {
        bgColor: control.bgColor
        cornerRadius: control.cornerRadius
        desaturation: PrimaryButtonStyle.desaturation(control.enabled)
    }
}
