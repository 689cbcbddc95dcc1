import QtQuick
import Qt5Compat.GraphicalEffects
import Tonaro.Theme

// The two shadows of a GlowModifier, which loads this file by its address once a glow is made (see there):
// `color` at 55 % with radius `radius` / 2, then `color` at 30 % with radius `radius`, drawn behind the item.
// The result is kept in a texture until the item changes: a software rasteriser would otherwise run the wide
// blur on every frame of the window.
Item {
    id: root

    // The GlowModifier whose source, colour and radius these shadows draw.
    required property GlowModifier glow
    readonly property var source: glow.source
    readonly property color color: glow.color
    readonly property real radius: glow.radius

    DropShadow {
        id: inner

        anchors.fill: parent
        source: root.source
        color: Qt.rgba(root.color.r, root.color.g, root.color.b, root.color.a * 0.55)
        radius: root.radius / 2
        samples: Math.ceil(root.radius) * 2 + 1
        transparentBorder: true
        visible: false
    }

    DropShadow {
        anchors.fill: parent
        source: inner
        color: Qt.rgba(root.color.r, root.color.g, root.color.b, root.color.a * 0.30)
        radius: root.radius
        samples: Math.ceil(root.radius) * 4 + 1
        transparentBorder: true
        cached: true
    }
}
