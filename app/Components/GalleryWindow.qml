import QtQuick
import QtQuick.Window
import Tonaro.Theme

// The component gallery in a window of its own (`tonaro --gallery`).
Window {
    width: 1360
    height: 1000
    visible: true
    color: Theme.windowBackground
    title: "Tonaro · Componentes"

    Gallery {
        anchors.fill: parent
    }
}
