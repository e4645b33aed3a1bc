import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl as Impl
import ZULKit.UI

// A round close button. Without an `actionCallback` (a function) it closes the
// popup or sheet it is shown in; given one, it runs only that. (`action` is taken:
// every button has an Action property of that name.)
T.Button {
    id: control

    property var actionCallback: null

    text: Presentation.closeTitle
    display: T.AbstractButton.IconOnly
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    // The label's 8 points inside the material circle, the default padding outside it.
    topInset: Theme.padding
    bottomInset: Theme.padding
    leftInset: Theme.padding
    rightInset: Theme.padding
    padding: Theme.padding + 8
    icon.source: Icons.source("xmark")
    icon.width: 12
    icon.height: 12
    icon.color: Theme.secondaryForeground

    contentItem: Impl.IconLabel {
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: Theme.secondaryForeground
    }

    background: Rectangle {
        radius: width / 2
        color: Theme.ultraThinMaterial
    }

    onClicked: Presentation.runOrDismiss(control.actionCallback, control)
}
