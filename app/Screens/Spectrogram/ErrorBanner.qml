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
    // Set once the banner has been shown (see the symbol's glow).
    property bool glowBuilt: false

    implicitWidth: 480
    implicitHeight: row.implicitHeight + 2 * Theme.spacingLarge
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message
    transform: Translate { id: slide }

    onVisibleChanged: {
        if (visible && slidesIn && !Theme.reduceMotion)
            entrance.restart()
        if (visible)
            glowBuilt = true
    }
    Component.onCompleted: glowBuilt = visible

    ParallelAnimation {
        id: entrance

        ThemeSpringAnimation {
            target: slide
            property: "y"
            from: -(root.y + root.height)
            to: 0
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
        cornerRadius: Theme.radiusCard
    }

    Row {
        id: row

        anchors.verticalCenter: parent.verticalCenter
        x: Theme.spacingXLarge
        width: root.width - 2 * Theme.spacingXLarge
        spacing: Theme.spacingLarge

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            name: "dialog-warning"
            pixelSize: Theme.iconMedium
            color: Theme.negative
            // Made the first time the banner shows: a hidden one builds no glow passes, not even for the
            // moment during its creation when it is still visible.
            layer.enabled: root.glowBuilt
            layer.effect: GlowModifier {
                color: Theme.negative
                radius: Theme.glowLarge
            }
        }

        Text {
            objectName: "errorText"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - Theme.iconMedium - parent.spacing
            text: root.message
            wrapMode: Text.WordWrap
            font: Theme.bodyFont
            color: Theme.textPrimary
        }
    }
}
