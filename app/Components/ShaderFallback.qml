import QtQuick

// What a shader effect shows when its shader cannot be used: a plain gradient, and one error line. The
// gradient is made only then: every symbol and progress ring carries one of these.
Loader {
    id: fallback

    required property ShaderEffect effect
    required property string effectName
    property real radius: 0
    readonly property bool failed: effect.status === ShaderEffect.Error

    visible: failed
    active: failed

    sourceComponent: Rectangle {
        radius: fallback.radius
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(0.05, 0.03, 0.16, 1) }
            GradientStop { position: 1.0; color: Qt.rgba(0.02, 0.16, 0.24, 1) }
        }
    }

    onFailedChanged: {
        if (failed)
            console.error("No se pudo usar el sombreador de " + effectName + "; se dibuja un degradado")
    }
}
