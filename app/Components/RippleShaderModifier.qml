import QtQuick

// Draws `sourceItem` through the "ripple" shader at `elapsed` seconds after a ripple started at `origin`
// (in the item's coordinates); only while 0 < elapsed < 1.1, otherwise the item is left untouched. Place it
// over the item, with the item's geometry.
ShaderEffect {
    id: root

    required property Item sourceItem
    property point origin
    property real elapsed: 0
    readonly property bool active: elapsed > 0 && elapsed < 1.1
    readonly property real amplitude: 14
    readonly property real frequency: 16
    readonly property real decay: 7
    readonly property real speed: 1100
    readonly property size size: Qt.size(width, height)
    readonly property var source: ShaderEffectSource {
        sourceItem: root.sourceItem
        hideSource: root.active && root.status !== ShaderEffect.Error
        live: true
    }

    visible: active
    fragmentShader: "qrc:/Tonaro/Components/shaders/ripple.frag.qsb"

    onStatusChanged: {
        if (status === ShaderEffect.Error)
            console.error("No se pudo usar el sombreador de la onda; el contenido se dibuja sin ella")
    }
}
