import QtQuick
import QtQuick.Controls.Basic
import Tonaro.Theme

// A button on glass, as the screens' controls use it; `prominent` tints the glass with the accent.
Button {
    id: root

    property string systemImage
    property real symbolSize: 12
    property bool prominent: false
    property bool circular: false
    property font labelFont: Theme.headlineFont

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    leftPadding: circular ? 0 : 8
    rightPadding: circular ? 0 : 8
    topPadding: circular ? 0 : 2
    bottomPadding: circular ? 0 : 2
    Accessible.role: Accessible.Button
    Accessible.name: text

    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight

        Row {
            id: label

            anchors.centerIn: parent
            spacing: 5

            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                name: root.systemImage
                pixelSize: root.symbolSize
                color: Theme.textPrimary
                visible: root.systemImage !== ""
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                font: root.labelFont
                color: Theme.textPrimary
                visible: root.text !== "" && !root.circular
            }
        }
    }

    background: Item {
        implicitWidth: root.circular ? 18 : 28
        implicitHeight: root.circular ? 18 : 24

        GlassPanelModifier {
            anchors.fill: parent
            cornerRadius: 999
        }

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: root.prominent ? Qt.rgba(Theme.cyan.r, Theme.cyan.g, Theme.cyan.b, root.down ? 0.45 : 0.32)
                                  : Qt.rgba(1, 1, 1, root.down ? 0.16 : root.hovered ? 0.08 : 0)
            // A ring that reads on the cyan-tinted prominent button as well as on plain glass.
            border.width: root.visualFocus ? 2 : 0
            border.color: Theme.textPrimary
        }
    }
}
