import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.impl as Impl

// PrimaryButton's label: its icon beside its text, centred; the text wraps when
// the button is narrower than the label.
Item {
    id: root

    required property url iconSource
    required property real iconSize
    required property color iconColor
    required property string text
    required property font font
    required property color color
    required property real spacing

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    RowLayout {
        id: row
        anchors.centerIn: parent
        width: Math.min(row.implicitWidth, root.width)
        spacing: root.spacing

        Impl.IconImage {
            source: root.iconSource
            sourceSize.width: root.iconSize
            sourceSize.height: root.iconSize
            color: root.iconColor
            // Only a button given an icon shows one.
            visible: status === Image.Ready
        }
        Text {
            Layout.fillWidth: true
            text: root.text
            font: root.font
            color: root.color
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
