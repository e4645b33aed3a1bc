import QtQuick
import QtQuick.Layouts
import ZULKit.UI
import VELK.Messages

// The sort submenu: one row per option, the current one checked.
ColumnLayout {
    id: items

    required property SettingsMenuState menuState

    spacing: 2

    Repeater {
        model: items.menuState.sortRows

        delegate: MenuRow {
            id: sortRow

            required property SortOptionRow modelData

            objectName: "sortRow"
            Layout.fillWidth: true
            text: sortRow.modelData.title
            symbolSource: Icons.source(sortRow.modelData.symbol)
            trailingSymbolSource: Icons.source("checkmark")
            trailingSymbolVisible: sortRow.modelData.checked
            onClicked: sortRow.modelData.choose()
        }
    }
}
