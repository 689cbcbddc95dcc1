import QtQuick
import Tonaro.Theme

// The outline that shows where a drop lands: a rounded rectangle (radius 24) inside its container, stroked by
// a turning angular gradient of the accents; dashed and faint while nothing is over it, solid and bright with
// a wider glow while a drag is. It stands still under reduced motion and ignores the pointer.
Item {
    id: root

    property bool isTargeted: false
    // 0 idle … 1 targeted, following the standard spring.
    property real targeting: isTargeted ? 1 : 0
    readonly property real degreesPerSecond: isTargeted ? 140 : 40
    // While a drag is over it the halo turns fast, so it follows its own 30 Hz clock (started from the shared
    // one's time, so the turn goes on from where it was); otherwise the shared one.
    property real fastSeconds: 0
    property real fastLastTick: 0
    readonly property real seconds: fastClock.running ? fastSeconds : MotionClock.seconds
    readonly property real angleDegrees: Theme.reduceMotion ? 0 : (degreesPerSecond * seconds) % 360
    readonly property real glowMargin: 24

    enabled: false
    Accessible.ignored: true

    Timer {
        id: fastClock

        interval: 33
        repeat: true
        running: root.isTargeted && root.visible && !Theme.reduceMotion
        onRunningChanged: {
            root.fastSeconds = MotionClock.seconds
            root.fastLastTick = Date.now()
        }
        onTriggered: {
            const now = Date.now()
            const step = Math.max(0, Math.min((now - root.fastLastTick) / 1000, MotionClock.longestStep))
            root.fastSeconds = (root.fastSeconds + step) % MotionClock.period
            root.fastLastTick = now
        }
    }

    SpringBehavior on targeting {}

    ShaderEffect {
        id: halo

        readonly property size size: Qt.size(width, height)
        readonly property real margin: root.glowMargin
        readonly property real cornerRadius: 24
        readonly property real lineWidth: 1.25 + 1.25 * root.targeting
        readonly property real dashed: 1 - Math.max(0, Math.min(root.targeting, 1))
        readonly property real angle: root.angleDegrees * Math.PI / 180
        readonly property real glowRadius: 8 + 14 * root.targeting
        readonly property real strokeOpacity: 0.55 + 0.45 * Math.max(0, Math.min(root.targeting, 1))
        readonly property color cyan: Theme.cyan
        readonly property color violet: Theme.violet
        readonly property color pink: Theme.pink

        anchors.fill: parent
        anchors.margins: -root.glowMargin
        fragmentShader: "qrc:/Tonaro/Components/shaders/halo.frag.qsb"
    }

    ShaderFallback {
        anchors.fill: parent
        effect: halo
        effectName: "halo"
        radius: 24
        opacity: 0.3
    }
}
