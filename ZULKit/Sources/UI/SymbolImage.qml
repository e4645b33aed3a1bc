import QtQuick
import QtQuick.Controls.impl as Impl
import ZULKit.UI

// A system symbol, drawn from the kit's icon table in one colour.
Impl.IconImage {
    id: root

    required property string symbol
    property real size: 16

    source: Icons.source(root.symbol)
    sourceSize.width: root.size
    sourceSize.height: root.size
    fillMode: Image.PreserveAspectFit
}
