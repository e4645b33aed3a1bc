import QtQuick
import QtQuick.Templates as T
import ZULKit.UI

// One segment of SegmentedPicker: raised and white while it is the chosen one.
T.Button {
    id: control

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: 12
    rightPadding: 12
    topPadding: 4
    bottomPadding: 4
    font: Theme.body

    contentItem: Text {
        text: control.text
        font: control.font
        color: Theme.primaryForeground
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: 5
        color: "white"
        visible: control.checked
        border.color: Theme.separator
    }
}
