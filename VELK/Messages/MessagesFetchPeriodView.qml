import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import ZULKit.UI
import VELK.Messages

// The toolbar's slider for how many days back the messages are fetched.
RowLayout {
    id: root

    required property MessagesViewModel model

    spacing: Theme.spacing

    MessagesFetchPeriodViewState {
        id: periodState
        objectName: "fetchPeriodState"
        model: root.model
    }

    Text {
        objectName: "fetchPeriodTitle"
        text: periodState.title
        font: Theme.caption
        color: Theme.secondaryForeground
    }

    T.Slider {
        id: slider
        objectName: "daysSlider"
        Layout.preferredWidth: 100
        Layout.alignment: Qt.AlignVCenter
        implicitHeight: 20
        from: 1
        to: 14
        stepSize: 1
        snapMode: T.Slider.SnapAlways
        value: periodState.sliderValue

        onMoved: periodState.setSliderValue(slider.value)

        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: 4
            radius: 2
            color: Theme.separator

            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: Theme.accent
            }
        }

        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 14
            height: 14
            radius: 7
            color: "white"
            border.color: Theme.separator
        }
    }

    Text {
        objectName: "daysLabel"
        text: periodState.daysText
        font: Theme.caption
        color: Theme.secondaryForeground
    }
}
