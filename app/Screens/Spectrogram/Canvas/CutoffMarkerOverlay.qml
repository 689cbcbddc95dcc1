import QtQuick
import Tonaro.Components
import Tonaro.Screens.Spectrogram.Canvas
import Tonaro.Theme

// The detected cutoff frequency across the plot: a glowing dashed line in the verdict's tone and its label on a
// glass capsule just above it, never above the top edge. The canvas model places both.
Item {
    id: root

    required property real lineY
    required property point labelCentre
    // "Corte 16.0 kHz".
    required property string label
    required property color tint

    // Set once the marker has been shown: the line's glow is made then, not while the marker waits hidden
    // for a verdict.
    property bool glowBuilt: false

    Accessible.role: Accessible.StaticText
    Accessible.name: label
    onVisibleChanged: {
        if (visible)
            glowBuilt = true
    }
    Component.onCompleted: glowBuilt = visible

    DashedLine {
        objectName: "cutoffLine"
        y: root.lineY - height / 2
        width: root.width
        height: 8
        color: root.tint
        lineWidth: 1.25
        dashLength: 7
        gapLength: 5
        layer.enabled: root.glowBuilt
        layer.effect: GlowModifier {
            color: root.tint
            radius: Theme.glowSmall
        }
    }

    Item {
        objectName: "cutoffLabel"
        x: root.labelCentre.x - width / 2
        y: root.labelCentre.y - height / 2
        width: caption.implicitWidth + 2 * Theme.spacingMedium
        height: caption.implicitHeight + 4

        GlassPanelModifier {
            anchors.fill: parent
            cornerRadius: Theme.radiusCapsule
        }

        Text {
            id: caption

            anchors.centerIn: parent
            text: root.label
            font: Theme.microFont
            color: root.tint
            Accessible.ignored: true
        }
    }
}
