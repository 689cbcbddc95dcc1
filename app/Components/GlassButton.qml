import QtQuick
import QtQuick.Controls.Basic
import Tonaro.Theme

// A button on glass, as the screens' controls use it: its symbol and label in `tint`; `prominent` tints the
// glass with the accent.
Button {
    id: root

    property string systemImage
    property real symbolSize: Theme.iconSmall
    property color tint: Theme.textPrimary
    property bool prominent: false
    property bool circular: false
    property font labelFont: Theme.headlineFont

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    spacing: Theme.spacingSmall
    leftPadding: circular ? 0 : Theme.spacingMedium
    rightPadding: circular ? 0 : Theme.spacingMedium
    topPadding: circular ? 0 : Theme.spacingTiny
    bottomPadding: circular ? 0 : Theme.spacingTiny
    Accessible.role: Accessible.Button
    Accessible.name: text

    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight

        Row {
            id: label

            anchors.centerIn: parent
            spacing: root.spacing

            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                name: root.systemImage
                pixelSize: root.symbolSize
                color: root.tint
                visible: root.systemImage !== ""
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                font: root.labelFont
                color: root.tint
                visible: root.text !== "" && !root.circular
            }
        }
    }

    background: Item {
        implicitWidth: root.circular ? 18 : 28
        implicitHeight: root.circular ? 18 : 24

        GlassPanelModifier {
            anchors.fill: parent
            cornerRadius: Theme.radiusCapsule
        }

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: root.prominent ? Qt.rgba(Theme.cyan.r, Theme.cyan.g, Theme.cyan.b, root.down ? 0.45 : 0.32)
                                  : root.down ? Theme.pressedWash : root.hovered ? Theme.hoverWash : "transparent"
            // A ring that reads on the cyan-tinted prominent button as well as on plain glass.
            border.width: root.visualFocus ? 2 : 0
            border.color: Theme.textPrimary
        }
    }
}
