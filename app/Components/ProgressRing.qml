import QtQuick
import Tonaro.Theme

// A ring that fills clockwise from the top with the brand's angular gradient over a hairline track; a 2 % arc
// stays visible at 0 and anything above 1 is a full ring. Changes follow the snappy spring.
Item {
    id: root

    property real progress: 0
    property real lineWidth: 4
    // The part of the circle drawn, after the 2 % floor and the cap at 1.
    readonly property real arcFraction: Math.max(0.02, Math.min(progress, 1))
    // What assistive technology reads as the ring's value: the caller's formatted progress ("42 %").
    property string valueText
    readonly property real glowMargin: 8
    property real shownFraction: arcFraction

    implicitWidth: 28
    implicitHeight: 28
    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Progreso"
    Accessible.description: valueText

    SpringBehavior on shownFraction { curve: Theme.snappySpring }

    ShaderEffect {
        id: ring

        readonly property size size: Qt.size(width, height)
        readonly property real margin: root.glowMargin
        readonly property real lineWidth: root.lineWidth
        readonly property real fraction: Math.max(0.02, Math.min(root.shownFraction, 1))
        readonly property color track: Qt.rgba(Theme.hairline.r, Theme.hairline.g, Theme.hairline.b, 1)
        readonly property real trackAlpha: Theme.hairline.a
        readonly property color cyan: Theme.cyan
        readonly property color violet: Theme.violet
        readonly property color pink: Theme.pink

        anchors.fill: parent
        anchors.margins: -root.glowMargin
        fragmentShader: "qrc:/Tonaro/Components/shaders/ring.frag.qsb"
    }

    ShaderFallback {
        anchors.fill: parent
        effect: ring
        effectName: "anillo de progreso"
        radius: width / 2
    }
}
