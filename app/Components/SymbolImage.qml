import QtQuick
import Tonaro.Theme

// A symbol of the theme's table by name, drawn from its bundled SVG and tinted; an unknown name shows the
// neutral placeholder.
Item {
    id: root

    property string name
    property real pixelSize: 16
    property color color: Theme.textPrimary
    // Fills the symbol with the brand gradient instead of `color`.
    property bool brandFill: false
    // Lights the symbol's parts one after another, back and forth, while motion is on.
    property bool variableColor: false
    // The picture: the theme's drawing of `name`, or a module's own SVG (its alpha is what is tinted).
    property url source: Theme.symbolSource(name)

    implicitWidth: pixelSize
    implicitHeight: pixelSize
    Accessible.ignored: true

    Image {
        id: picture

        anchors.fill: parent
        source: root.source
        sourceSize: Qt.size(Math.ceil(root.width * 2), Math.ceil(root.height * 2))
        smooth: true
        mipmap: true
        visible: false
    }

    ShaderEffect {
        id: tint

        readonly property var source: picture
        readonly property color tint: Qt.rgba(root.color.r, root.color.g, root.color.b, 1)
        readonly property real tintAlpha: root.color.a
        readonly property real brandFill: root.brandFill ? 1 : 0
        // A triangle wave over 1.6 s: the lit band sweeps right, then back.
        readonly property real highlight: root.variableColor && !Theme.reduceMotion
                                          ? Math.abs(((MotionClock.seconds / 0.8) % 2) - 1) * 1.2 - 0.1 : -1
        readonly property color cyan: Theme.cyan
        readonly property color violet: Theme.violet
        readonly property color pink: Theme.pink

        anchors.fill: parent
        fragmentShader: "qrc:/Tonaro/Components/shaders/symbol.frag.qsb"
    }

    ShaderFallback {
        anchors.fill: parent
        effect: tint
        effectName: "símbolo"
        radius: width / 2
    }
}
