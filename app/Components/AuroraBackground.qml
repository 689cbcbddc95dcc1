import QtQuick
import Tonaro.Theme

// The moving background: a 3 × 3 mesh of the theme's aurora colours whose inner points sway over an 18 s
// cycle, drawn at opacity `intensity`; frozen at phase 0 under reduced motion.
Item {
    id: root

    property real intensity: 1
    readonly property real phase: Theme.reduceMotion ? 0 : 2 * Math.PI * (MotionClock.seconds % 18) / 18

    opacity: intensity
    Accessible.ignored: true

    ShaderEffect {
        id: mesh

        readonly property size size: Qt.size(width, height)
        readonly property real phase: root.phase
        readonly property color colour0: Theme.auroraColors[0]
        readonly property color colour1: Theme.auroraColors[1]
        readonly property color colour2: Theme.auroraColors[2]
        readonly property color colour3: Theme.auroraColors[3]
        readonly property color colour4: Theme.auroraColors[4]
        readonly property color colour5: Theme.auroraColors[5]
        readonly property color colour6: Theme.auroraColors[6]
        readonly property color colour7: Theme.auroraColors[7]
        readonly property color colour8: Theme.auroraColors[8]

        anchors.fill: parent
        // Opaque at full intensity: nothing behind needs blending.
        blending: root.intensity < 1
        mesh: GridMesh { resolution: Qt.size(12, 12) }
        vertexShader: "qrc:/Tonaro/Components/shaders/aurora.vert.qsb"
        fragmentShader: "qrc:/Tonaro/Components/shaders/aurora.frag.qsb"
    }

    ShaderFallback {
        anchors.fill: parent
        effect: mesh
        effectName: "aurora"
    }
}
