import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl as Impl
import Qt5Compat.GraphicalEffects
import ZULKit.UI
import ZULKit.Assets
import ZULKit.FullDiskAccess

// The Full Disk Access onboarding screen: a banner, two titles and the grant button
// coming in one after the other, and an information button whose popover lists the
// steps to take by hand.
Item {
    id: root

    required property FullDiskAccessModel model

    implicitWidth: 480
    implicitHeight: 560

    Component.onCompleted: viewState.appear()

    FullDiskAccessViewState {
        id: viewState
    }

    ColumnLayout {
        objectName: "content"
        anchors.fill: parent
        anchors.margins: 12
        spacing: Theme.spacing

        Item {
            id: banner
            objectName: "banner"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 240

            Image {
                id: bannerImage
                objectName: "bannerImage"
                anchors.fill: parent
                source: Assets.fdaBanner
                fillMode: Image.PreserveAspectFit
                mipmap: true
                visible: false
            }
            Item {
                id: bannerShape
                anchors.fill: parent
                visible: false

                Rectangle {
                    anchors.centerIn: parent
                    width: bannerImage.paintedWidth
                    height: bannerImage.paintedHeight
                    radius: 6
                }
            }
            // The shadow: black at an eighth, 8 points soft, 12 points down.
            Item {
                id: bannerShadowShape
                anchors.fill: parent
                visible: false

                Rectangle {
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: 12
                    width: bannerImage.paintedWidth
                    height: bannerImage.paintedHeight
                    radius: 6
                    color: "#20000000"
                }
            }
            FastBlur {
                anchors.fill: parent
                source: bannerShadowShape
                radius: 8
                transparentBorder: true
            }
            OpacityMask {
                anchors.fill: parent
                source: bannerImage
                maskSource: bannerShape
            }
        }

        Item {
            Layout.fillHeight: true
        }

        ColumnLayout {
            objectName: "titles"
            Layout.alignment: Qt.AlignHCenter
            spacing: Theme.spacing

            Text {
                objectName: "title"
                Layout.alignment: Qt.AlignHCenter
                text: viewState.title
                font: Theme.bold(Theme.title)
                color: Theme.primaryForeground
                AnimatedDisplayModifier.animated: viewState.animated
                AnimatedDisplayModifier.duration: 0.75
                AnimatedDisplayModifier.delay: 0
            }
            Text {
                objectName: "subtitle"
                Layout.alignment: Qt.AlignHCenter
                text: viewState.subtitle
                font: Theme.body
                color: Theme.secondaryForeground
                AnimatedDisplayModifier.animated: viewState.animated
                AnimatedDisplayModifier.duration: 0.75
                AnimatedDisplayModifier.delay: 1
            }
        }

        PrimaryButton {
            objectName: "grantButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 180
            Layout.topMargin: Theme.padding
            text: viewState.grantButtonTitle
            icon.source: Icons.source("externaldrive.fill.badge.plus")
            foregroundColor: "white"
            bgColor: Theme.accent
            cornerRadius: 12
            AnimatedDisplayModifier.animated: viewState.animated
            AnimatedDisplayModifier.duration: 0.75
            AnimatedDisplayModifier.delay: 2
            onClicked: root.model.startAuthorizationRequest()
        }

        Item {
            Layout.fillHeight: true
        }
    }

    T.Button {
        id: infoButton
        objectName: "infoButton"
        anchors.top: parent.top
        anchors.right: parent.right
        // 8 around the button and its popover, 12 around the whole screen.
        anchors.margins: 12 + 8
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        padding: 2
        text: viewState.informationTitle
        display: T.AbstractButton.IconOnly
        icon.source: Icons.source("info.circle.fill")
        icon.width: 18
        icon.height: 18
        icon.color: Theme.secondaryForeground

        contentItem: Impl.IconLabel {
            display: infoButton.display
            icon: infoButton.icon
            text: infoButton.text
            font: infoButton.font
        }

        onClicked: viewState.toggleDetails()

        T.Popup {
            objectName: "detailsPopover"
            // Below the button, its arrow on the top edge pointing up at it.
            x: infoButton.width - width + 8
            y: infoButton.height + 10
            margins: 8
            padding: Theme.padding
            visible: viewState.showDetails
            // Takes the keyboard while open, so Escape reaches it.
            focus: true
            // A press on the button itself toggles; one anywhere else closes.
            closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding

            onClosed: viewState.detailsClosed()

            background: Item {
                Rectangle {
                    objectName: "detailsArrow"
                    x: parent.width - 8 - infoButton.width / 2 - width / 2
                    y: -height / 2
                    width: 14
                    height: 14
                    rotation: 45
                    color: Theme.windowBackground
                    border.color: Theme.separator
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: Theme.windowBackground
                    border.color: Theme.separator
                }
                // Covers the arrow's lower half and the border under it.
                Rectangle {
                    x: parent.width - 8 - infoButton.width / 2 - 10
                    y: 1
                    width: 20
                    height: 8
                    color: Theme.windowBackground
                }
            }

            contentItem: ColumnLayout {
                spacing: Theme.spacing

                Text {
                    objectName: "detailsHeadline"
                    Layout.preferredWidth: 240
                    text: viewState.detailsHeadline
                    font: Theme.headline
                    color: Theme.primaryForeground
                }
                Rectangle {
                    Layout.preferredWidth: 240
                    Layout.preferredHeight: 1
                    color: Theme.separator
                }
                Text {
                    objectName: "detailsSteps"
                    Layout.preferredWidth: 240
                    text: viewState.detailsSteps
                    textFormat: Text.StyledText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    lineHeight: 1.2
                    font: Theme.body
                    color: Theme.secondaryForeground
                }
            }
        }
    }
}
