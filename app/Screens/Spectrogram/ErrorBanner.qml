import QtQuick
import Tonaro.Components
import Tonaro.Theme

// The error of a failed analysis: a glowing warning symbol and the error's Spanish description on glass.
Item {
    id: root

    property string message
    // Whether the banner enters by sliding down from the window's top edge while fading in.
    property bool slidesIn: false
    // How far above its place the banner is drawn while it slides in (0 at rest).
    readonly property real slideOffset: slide.y

    implicitWidth: 480
    implicitHeight: row.implicitHeight + 24
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message
    transform: Translate { id: slide }

    onVisibleChanged: {
        if (visible && slidesIn && !Theme.reduceMotion)
            entrance.restart()
    }

    ParallelAnimation {
        id: entrance

        SpringAnimation {
            target: slide
            property: "y"
            from: -(root.y + root.height)
            to: 0
            spring: Theme.standardSpring.spring
            damping: Theme.standardSpring.damping
            epsilon: Theme.standardSpring.epsilon
        }
        NumberAnimation {
            target: root
            property: "opacity"
            from: 0
            to: 1
            duration: 250
        }
    }

    GlassPanelModifier {
        anchors.fill: parent
        cornerRadius: 16
    }

    Row {
        id: row

        anchors.verticalCenter: parent.verticalCenter
        x: 16
        width: root.width - 32
        spacing: 12

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            name: "exclamationmark.triangle.fill"
            pixelSize: 18
            color: Theme.negative
            // Made with the banner: a hidden one (the drop zone's, at every launch) builds no glow passes.
            layer.enabled: root.visible
            layer.effect: GlowModifier {
                color: Theme.negative
                radius: 10
            }
        }

        Text {
            objectName: "errorText"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 30
            text: root.message
            wrapMode: Text.WordWrap
            font: Theme.bodyFont
            color: Theme.textPrimary
        }
    }
}
