import QtQuick
import QtQuick.Layouts
import ZULKit.UI

// A frame that takes all the size its layout offers and places its content by
// `alignment` (centred unless told).
FlexibleFrame {
    Layout.fillWidth: true
    Layout.fillHeight: true
}
