pragma Singleton

import QtQuick
import Tonaro.Theme

// The visual constants every screen takes its colours, fonts, springs and symbols from.
QtObject {
    id: theme

    readonly property color background: Qt.rgba(0.055, 0.063, 0.118, 1)
    readonly property color textPrimary: Qt.rgba(1, 1, 1, 0.94)
    readonly property color textSecondary: Qt.rgba(1, 1, 1, 0.62)
    // The faintest text still keeps 4.5:1 on glass over the aurora's lightest part.
    readonly property color textTertiary: Qt.rgba(1, 1, 1, 0.5)
    readonly property color axis: Qt.rgba(1, 1, 1, 0.70)
    readonly property color crosshair: Qt.rgba(1, 1, 1, 0.55)
    readonly property color hairline: Qt.rgba(1, 1, 1, 0.14)
    readonly property color cyan: Qt.rgba(0.38, 0.86, 1.0, 1)
    readonly property color violet: Qt.rgba(0.72, 0.42, 1.0, 1)
    readonly property color pink: Qt.rgba(1.0, 0.36, 0.62, 1)
    readonly property color positive: Qt.rgba(0.32, 0.92, 0.62, 1)
    readonly property color warning: Qt.rgba(1.0, 0.74, 0.28, 1)
    readonly property color negative: Qt.rgba(1.0, 0.38, 0.40, 1)

    // The window behind everything (under the aurora's clear corners).
    readonly property color windowBackground: "#05060e"
    // White washes over glass: a hovered row or menu entry, a pressed control, a glass edge.
    readonly property color hoverWash: Qt.rgba(1, 1, 1, 0.08)
    readonly property color highlightWash: Qt.rgba(1, 1, 1, 0.10)
    readonly property color pressedWash: Qt.rgba(1, 1, 1, 0.16)
    readonly property color glassEdge: Qt.rgba(1, 1, 1, 0.18)

    // The palette the standard controls (menu bar, menus, tooltips, scroll bars) draw with.
    readonly property color controlWindow: "#171a2e"
    readonly property color controlBase: "#0e1020"
    readonly property color controlButton: "#0b0d1a"
    readonly property color controlHighlight: "#3a3f78"
    readonly property color controlHighlightedText: "#ffffff"
    readonly property color controlLight: "#2a2e4c"
    readonly property color controlMid: "#3a3e5c"

    // Cyan, violet and pink from the leading to the trailing edge.
    readonly property Gradient brandGradient: Gradient {
        orientation: Gradient.Horizontal

        GradientStop { position: 0.0; color: theme.cyan }
        GradientStop { position: 0.5; color: theme.violet }
        GradientStop { position: 1.0; color: theme.pink }
    }

    // The 3 × 3 aurora mesh, row by row from the top left.
    readonly property var auroraColors: [
        Qt.rgba(0.02, 0.02, 0.08, 1), Qt.rgba(0.05, 0.03, 0.16, 1), Qt.rgba(0.02, 0.03, 0.10, 1),
        Qt.rgba(0.03, 0.10, 0.22, 1), Qt.rgba(0.16, 0.06, 0.30, 1), Qt.rgba(0.02, 0.16, 0.24, 1),
        Qt.rgba(0.02, 0.03, 0.08, 1), Qt.rgba(0.06, 0.04, 0.14, 1), Qt.rgba(0.02, 0.02, 0.06, 1)
    ]

    // The system face; "rounded" designs fall back to it. Sizes are in device-independent pixels.
    readonly property string systemFamily: Qt.application.font.family
    readonly property string monospacedFamily: "DejaVu Sans Mono"
    readonly property font displayFont: Qt.font({ family: systemFamily, pixelSize: 30, weight: Font.DemiBold })
    readonly property font titleFont: Qt.font({ family: systemFamily, pixelSize: 19, weight: Font.DemiBold })
    readonly property font headlineFont: Qt.font({ family: systemFamily, pixelSize: 13, weight: Font.DemiBold })
    readonly property font bodyFont: Qt.font({ family: systemFamily, pixelSize: 13, weight: Font.Normal })
    readonly property font captionFont: Qt.font({ family: systemFamily, pixelSize: 11, weight: Font.Medium })
    readonly property font microFont: Qt.font({ family: systemFamily, pixelSize: 10, weight: Font.Medium })
    readonly property font axisLabelFont: Qt.font({ family: monospacedFamily, pixelSize: 10, weight: Font.Medium })
    readonly property font mediumMonospacedFont: Qt.font({ family: monospacedFamily, pixelSize: 12,
                                                           weight: Font.Medium })
    readonly property font strongMonospacedFont: Qt.font({ family: monospacedFamily, pixelSize: 12,
                                                           weight: Font.DemiBold })
    readonly property int captionSize: 12

    // The spacing scale: gaps between items and the padding around them, from a title over its value to the
    // margins of a page.
    readonly property int spacingTiny: 2
    readonly property int spacingXSmall: 4
    readonly property int spacingSmall: 6
    readonly property int spacingMedium: 8
    readonly property int spacingRegular: 10
    readonly property int spacingLarge: 12
    readonly property int spacingXLarge: 16
    readonly property int spacingXXLarge: 24
    // Above a screen's content, under the menu bar.
    readonly property int pageTopMargin: 28

    // The corner radii: a menu entry's highlight, a menu, an icon tile or the plot, a table's panel, a glass
    // card, the drop zone; a capsule is any radius above half the height.
    readonly property int radiusSmall: 4
    readonly property int radiusMedium: 8
    readonly property int radiusTile: 10
    readonly property int radiusPanel: 12
    readonly property int radiusCard: 16
    readonly property int radiusHero: 24
    readonly property int radiusCapsule: 999

    // The symbol sizes, from a stepper's sign to the drop zone's hero.
    readonly property int iconTiny: 9
    readonly property int iconXSmall: 10
    readonly property int iconSmall: 12
    readonly property int iconRegular: 13
    readonly property int iconMedium: 18
    readonly property int iconLarge: 20
    readonly property int iconXLarge: 22
    readonly property int iconHero: 54
    // The glass tile the hero symbol sits on.
    readonly property int heroTile: 112

    // How far a glow spreads: around a thin line, a dot, a symbol.
    readonly property int glowSmall: 6
    readonly property int glowMedium: 8
    readonly property int glowLarge: 10

    // Springs by response (s) and damping fraction, with the matching SpringAnimation parameters.
    readonly property ThemeSpring snappySpring: ThemeSpring { response: 0.18; dampingFraction: 0.85 }
    readonly property ThemeSpring smoothSpring: ThemeSpring { response: 0.32; dampingFraction: 1.0 }
    readonly property ThemeSpring standardSpring: ThemeSpring { response: 0.45; dampingFraction: 0.78 }
    readonly property ThemeSpring gentleSpring: ThemeSpring { response: 0.5; dampingFraction: 0.58 }

    // The desktop's accessibility settings; motion also stops while the user's "Animaciones" switch is off.
    readonly property bool reduceMotion: AccessibilitySettings.reduceMotion || !AnimationPreference.enabled
    readonly property bool reduceTransparency: AccessibilitySettings.reduceTransparency

    // Symbol names the screens use, after the freedesktop icon names; each has a monochrome SVG of the same
    // name, tinted when drawn.
    readonly property var symbolNames: [
        "audio-drag-accept", "audio-volume-medium", "audio-waveform", "audio-x-generic", "dialog-error",
        "dialog-information", "dialog-question", "dialog-warning", "document-export", "emblem-ok", "folder",
        "folder-drag-accept", "folder-new", "gauge", "library-music", "list-add", "list-remove",
        "media-playback-stop", "object-select", "security-high", "x-office-spreadsheet", "zoom-original"
    ]
    readonly property url placeholderSymbol: "qrc:/Tonaro/Theme/symbols/placeholder.svg"
    // Names already reported as missing, so that each is logged once.
    property var reportedMissingSymbols: ({})

    // The colour of a verdict tone (a VerdictTone value; anything else is neutral).
    function toneColor(tone: int): color {
        return tone === VerdictTone.Positive ? positive
                                             : tone === VerdictTone.Warning ? warning
                                                                            : tone === VerdictTone.Negative ? negative
                                                                                                            : textSecondary
    }

    function toneSymbol(tone: int): string {
        return tone === VerdictTone.Positive ? "emblem-ok"
                                             : tone === VerdictTone.Warning ? "dialog-warning"
                                                                            : tone === VerdictTone.Negative ? "dialog-error"
                                                                                                            : "dialog-question"
    }

    // The bundled picture of a symbol; an unknown name gets the neutral placeholder and one log line.
    function symbolSource(name: string): url {
        if (symbolNames.indexOf(name) >= 0)
            return "qrc:/Tonaro/Theme/symbols/" + name + ".svg"
        if (name !== "" && !reportedMissingSymbols[name]) {
            reportedMissingSymbols[name] = true
            console.warn("Símbolo sin dibujo: \"" + name + "\"; se muestra el marcador neutro")
        }
        return placeholderSymbol
    }
}
