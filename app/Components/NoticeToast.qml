import QtQuick
import Tonaro.Components
import Tonaro.Theme

// A one-line transient message in a glass capsule, after the information symbol. The capsule is backed by
// the theme's opaque background: it floats over tables and text, which must not show through the message.
Item {
    id: root

    property string message
    property int symbolSize: 13
    property color symbolColor: Theme.cyan

    implicitWidth: row.implicitWidth + 2 * Theme.spacingXLarge
    implicitHeight: row.implicitHeight + 2 * Theme.spacingMedium
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message

    Rectangle {
        objectName: "noticeBacking"
        anchors.fill: parent
        radius: height / 2
        color: Theme.background
    }

    GlassPanelModifier {
        anchors.fill: parent
        cornerRadius: Theme.radiusCapsule
    }

    Row {
        id: row

        anchors.centerIn: parent
        spacing: Theme.spacingSmall

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            name: "dialog-information"
            pixelSize: root.symbolSize
            color: root.symbolColor
        }

        Text {
            objectName: "noticeText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.message
            font: Theme.captionFont
            color: Theme.textPrimary
        }
    }
}
