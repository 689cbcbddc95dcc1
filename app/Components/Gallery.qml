import QtQuick
import Tonaro.Theme

// Every shared component in each of its states, on the aurora, for reviewing the look; the two switches at
// the top turn reduced motion and reduced transparency on and off.
Item {
    id: root

    readonly property var formats: ["FLAC", "ALAC", "WAV", "AIFF", "MP3", "AAC", "Opus", "DSD"]
    property int stepperIndex: 3
    readonly property var fftSizes: ["512", "1024", "2048", "4096", "8192", "16384"]
    property string palette: "Aurora"

    width: 1360
    height: 1000

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }

    AuroraBackground {
        objectName: "aurora"
        anchors.fill: parent
    }

    Column {
        anchors.fill: parent
        anchors.margins: Theme.spacingXXLarge
        spacing: Theme.spacingXLarge

        Row {
            spacing: Theme.spacingXLarge

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Componentes"
                font: Theme.titleFont
                color: Theme.textPrimary
            }

            GlassButton {
                objectName: "motionSwitch"
                anchors.verticalCenter: parent.verticalCenter
                text: AccessibilitySettings.reduceMotion ? "Movimiento reducido" : "Movimiento activo"
                labelFont: Theme.captionFont
                onClicked: AccessibilitySettings.reduceMotion = !AccessibilitySettings.reduceMotion
            }

            GlassButton {
                objectName: "transparencySwitch"
                anchors.verticalCenter: parent.verticalCenter
                text: AccessibilitySettings.reduceTransparency ? "Transparencia reducida" : "Transparencia activa"
                labelFont: Theme.captionFont
                onClicked: AccessibilitySettings.reduceTransparency = !AccessibilitySettings.reduceTransparency
            }
        }

        Row {
            spacing: Theme.spacingXXLarge

            DropZoneScreen {
                objectName: "dropZoneIdle"
                width: 640
                height: 470
                featuredFormats: root.formats
                openShortcutEnabled: false
            }

            DropZoneScreen {
                objectName: "dropZoneTargeted"
                width: 640
                height: 470
                isTargeted: true
                featuredFormats: root.formats
                openShortcutEnabled: false
            }
        }

        Row {
            spacing: Theme.spacingXXLarge

            Column {
                spacing: Theme.spacingMedium

                Text { text: "TagChip"; font: Theme.microFont; color: Theme.textTertiary }

                Row {
                    spacing: Theme.spacingMedium

                    TagChip { text: "Todos"; tint: Theme.cyan }
                    TagChip { text: "Sin pérdida"; systemImage: "emblem-ok"; tint: Theme.positive }
                    TagChip { text: "Dudosos"; systemImage: "dialog-warning"; tint: Theme.warning }
                    TagChip { text: "Sospechosos"; systemImage: "dialog-error"; tint: Theme.negative }
                    TagChip { text: "44.100 Hz"; tint: Theme.textSecondary }
                }

                Text { text: "FormatShowcase (vacío y con formatos)"; font: Theme.microFont; color: Theme.textTertiary }

                Row {
                    spacing: Theme.spacingLarge

                    FormatShowcase { formats: [] }
                    FormatShowcase { formats: ["FLAC", "WAV", "MP3"] }
                }
            }

            LabeledMenu {
                objectName: "paletteMenu"
                title: "Paleta"
                options: ["Aurora", "Magma", "Hielo", "Gris"]
                selection: root.palette
                onSelected: option => root.palette = option
            }

            ValueStepper {
                objectName: "fftStepper"
                title: "FFT"
                value: root.fftSizes[root.stepperIndex]
                onDecrement: root.stepperIndex = Math.max(0, root.stepperIndex - 1)
                onIncrement: root.stepperIndex = Math.min(root.fftSizes.length - 1, root.stepperIndex + 1)
            }

            Row {
                spacing: Theme.spacingXLarge

                Repeater {
                    model: [0, 0.25, 0.5, 1.3]

                    Column {
                        required property real modelData

                        spacing: Theme.spacingXSmall

                        ProgressRing {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 40
                            height: 40
                            lineWidth: 4
                            progress: parent.modelData
                        }

                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: parent.modelData
                            font: Theme.axisLabelFont
                            color: Theme.axis
                        }
                    }
                }
            }
        }

        Row {
            spacing: Theme.spacingXXLarge

            Item {
                width: 200
                height: 64

                GlassPanelModifier {
                    objectName: "glassPanel"
                    anchors.fill: parent
                    cornerRadius: Theme.radiusCard
                }

                Text {
                    anchors.centerIn: parent
                    text: "Panel de cristal"
                    font: Theme.headlineFont
                    color: Theme.textPrimary
                }
            }

            Item {
                width: 160
                height: 36
                anchors.verticalCenter: parent.verticalCenter

                GlassPanelModifier {
                    anchors.fill: parent
                    cornerRadius: Theme.radiusCapsule
                }

                Text {
                    anchors.centerIn: parent
                    text: "Cápsula"
                    font: Theme.bodyFont
                    color: Theme.textPrimary
                }
            }

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 110
                height: 36
                radius: Theme.radiusTile
                color: Theme.cyan
                layer.enabled: true
                layer.effect: GlowModifier { color: Theme.cyan; radius: Theme.glowLarge }

                Text {
                    anchors.centerIn: parent
                    text: "Resplandor"
                    font: Theme.headlineFont
                    color: Theme.background
                }
            }

            Item {
                width: 200
                height: 64

                Rectangle {
                    id: rippleTarget

                    anchors.fill: parent
                    radius: Theme.radiusPanel
                    gradient: Theme.brandGradient

                    Text {
                        anchors.centerIn: parent
                        text: "Onda (pulsar)"
                        font: Theme.headlineFont
                        color: Theme.background
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: mouse => {
                            ripple.origin = Qt.point(mouse.x, mouse.y)
                            ripple.trigger = (ripple.trigger || 0) + 1
                        }
                    }
                }

                RippleModifier {
                    id: ripple

                    objectName: "ripple"
                    sourceItem: rippleTarget
                }
            }

            Column {
                spacing: Theme.spacingSmall

                Text { text: "Tonos"; font: Theme.microFont; color: Theme.textTertiary }

                Row {
                    spacing: Theme.spacingRegular

                    Repeater {
                        model: [VerdictTone.Positive, VerdictTone.Warning, VerdictTone.Negative, VerdictTone.Neutral]

                        SymbolImage {
                            required property int modelData

                            name: Theme.toneSymbol(modelData)
                            color: Theme.toneColor(modelData)
                            pixelSize: Theme.iconXLarge
                        }
                    }
                }
            }
        }

        Flow {
            width: parent.width
            spacing: Theme.spacingLarge

            Repeater {
                model: Theme.symbolNames.concat([""])

                Column {
                    required property string modelData

                    width: 96
                    spacing: Theme.spacingTiny

                    SymbolImage {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: parent.modelData
                        pixelSize: Theme.iconLarge
                        color: Theme.textPrimary
                    }

                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideMiddle
                        text: parent.modelData === "" ? "(marcador)" : parent.modelData
                        font: Theme.microFont
                        color: Theme.textTertiary
                    }
                }
            }
        }
    }
}
