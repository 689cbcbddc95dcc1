import QtQuick
import Tonaro.Theme

// A glow for a layered item (`layer.effect`): two shadows without offset around the item, in `color`, as wide
// as `radius` (GlowShadows draws them). The shadows come from Qt5Compat's graphical effects, whose plugin loads
// a shader compiler: a notable share of a launch. They are loaded by address when a glow is first made, so
// the types of a window never import that module and a window without a glow on screen never loads it.
Item {
    id: root

    property var source
    property color color: "white"
    property real radius: Theme.glowMedium

    Loader {
        anchors.fill: parent
        Component.onCompleted: setSource(Qt.resolvedUrl("GlowShadows.qml"), { glow: root })
    }
}
