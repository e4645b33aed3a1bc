import QtQuick
import ZULKit.UI as UI

// One cloud of the dismiss button's puff of smoke: it swells away from the
// centre of its parent and fades as `progress` goes from 0 to 1.
Rectangle {
    id: puff

    required property real progress
    // Where it drifts, in parts of the parent's width and height.
    required property real dx
    required property real dy
    // Its size, in parts of the parent's height.
    required property real size

    x: puff.parent.width / 2 + puff.dx * puff.parent.width * (1 + puff.progress) - width / 2
    y: puff.parent.height / 2 + puff.dy * puff.parent.height * (1 + 2 * puff.progress) - height / 2
    width: puff.parent.height * puff.size * (0.6 + 1.2 * puff.progress)
    height: width
    radius: width / 2
    color: UI.Theme.grey
    opacity: 0.55 * (1 - puff.progress)
}
