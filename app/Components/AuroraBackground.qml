import QtQuick
import Tonaro.Components
import Tonaro.Theme

// The moving background: a 3 × 3 mesh of the theme's aurora colours whose inner points sway over an 18 s
// cycle, drawn at opacity `intensity`; frozen at phase 0 under reduced motion.
Item {
    id: root

    property real intensity: 1
    readonly property real phase: Theme.reduceMotion ? 0 : 2 * Math.PI * (MotionClock.seconds % 18) / 18

    opacity: intensity
    Accessible.ignored: true

    AuroraMesh {
        anchors.fill: parent
        phase: root.phase
        colours: Theme.auroraColors
    }
}
