import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl as Impl
import ZULKit.UI

// One row of a menu: a symbol column, the title, a flexible space and a trailing
// symbol (a checkmark, a submenu's chevron). Symbols are icon URLs; an empty one
// leaves its place blank.
T.Button {
    id: row

    property url symbolSource
    property url trailingSymbolSource
    property bool trailingSymbolVisible: true
    property color textColor: Theme.primaryForeground

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: 8
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4
    hoverEnabled: true
    // A click leaves the keyboard with the open menu, where Escape closes it.
    focusPolicy: Qt.NoFocus

    contentItem: RowLayout {
        spacing: Theme.spacing

        Impl.IconImage {
            objectName: "rowSymbol"
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            source: row.symbolSource
            sourceSize.width: 14
            sourceSize.height: 14
            color: row.textColor
        }
        Text {
            objectName: "rowTitle"
            text: row.text
            font: Theme.body
            color: row.textColor
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 16
        }
        Impl.IconImage {
            objectName: "trailingSymbol"
            Layout.preferredWidth: 12
            Layout.preferredHeight: 12
            source: row.trailingSymbolSource
            sourceSize.width: 12
            sourceSize.height: 12
            color: row.textColor
            visible: row.trailingSymbolVisible
        }
    }

    background: Rectangle {
        radius: 4
        color: Theme.withOpacity(Theme.accent, 0.15)
        visible: row.hovered
    }
}
