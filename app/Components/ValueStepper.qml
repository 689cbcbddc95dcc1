import QtQuick
import Tonaro.Theme

// A titled value between two round glass buttons that ask for the previous and the next value; the caller
// formats the value and decides what stepping means.
Column {
    id: root

    property string title
    property string value

    signal decrement()
    signal increment()

    spacing: Theme.spacingTiny

    Text {
        text: root.title.toLocaleUpperCase()
        font: Theme.microFont
        color: Theme.textTertiary
        Accessible.ignored: true
    }

    Row {
        spacing: Theme.spacingXSmall

        GlassButton {
            objectName: "decrementButton"
            anchors.verticalCenter: parent.verticalCenter
            circular: true
            systemImage: "list-remove"
            symbolSize: Theme.iconTiny
            implicitWidth: 18
            implicitHeight: 18
            Accessible.name: "Disminuir " + root.title

            onClicked: root.decrement()
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(58, implicitWidth)
            horizontalAlignment: Text.AlignHCenter
            text: root.value
            font: Theme.mediumMonospacedFont
            color: Theme.textPrimary
            Accessible.role: Accessible.StaticText
            Accessible.name: root.title + ": " + root.value
        }

        GlassButton {
            objectName: "incrementButton"
            anchors.verticalCenter: parent.verticalCenter
            circular: true
            systemImage: "list-add"
            symbolSize: Theme.iconTiny
            implicitWidth: 18
            implicitHeight: 18
            Accessible.name: "Aumentar " + root.title

            onClicked: root.increment()
        }
    }
}
