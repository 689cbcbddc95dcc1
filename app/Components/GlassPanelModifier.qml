import QtQuick
import Tonaro.Theme

// The glass behind a view: a translucent, darkened rounded rectangle with a light sheen and a hairline edge (the
// backdrop is not blurred: behind it lie only the aurora's soft gradients and glows); opaque in
// the theme's background colour when the desktop asks for reduced transparency. A radius of 999 is a capsule.
Item {
    id: root

    property real cornerRadius: Theme.radiusCard
    property bool reduceTransparency: Theme.reduceTransparency
    readonly property real effectiveRadius: Math.min(cornerRadius, width / 2, height / 2)
    readonly property bool opaque: reduceTransparency

    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: root.effectiveRadius
        color: root.opaque ? Theme.background
                           : Qt.rgba(Theme.background.r, Theme.background.g, Theme.background.b, 0.5)
        border.width: 0.5
        border.color: root.opaque ? Theme.hairline : Theme.glassEdge
    }

    // The sheen: lighter at the top edge, as light falling on glass.
    Rectangle {
        anchors.fill: parent
        anchors.margins: 0.5
        radius: Math.max(root.effectiveRadius - 0.5, 0)
        visible: !root.opaque
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0.09) }
            GradientStop { position: 0.45; color: Qt.rgba(1, 1, 1, 0.02) }
            GradientStop { position: 1.0; color: Qt.rgba(1, 1, 1, 0.0) }
        }
    }
}
