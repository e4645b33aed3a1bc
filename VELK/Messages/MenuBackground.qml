import QtQuick
import ZULKit.UI

// The panel behind a menu's rows.
Rectangle {
    radius: 6
    color: Theme.windowBackground
    border.color: Theme.separator
}
