import QtQuick
import QtQuick.Controls.Basic
import Tonaro.Screens.Spectrogram
import Tonaro.Shell

// "Reproducción" (Alt+R): play and pause (Space), the start (Home), "Repetir" (R) and its passage (Shift+R
// forgets it), "Solo la banda visible" (A) and the window's volume (Ctrl+↑, Ctrl+↓). The playback controls
// decide what each does when it cannot.
Menu {
    id: root

    required property PlaybackController playback

    title: "&Reproducción"

    CommandMenuItem {
        objectName: "playMenuItem"
        action: Action {
            text: root.playback.playLabel
            shortcut: "Space"
            enabled: root.playback.canPlay
            onTriggered: root.playback.togglePlay()
        }
    }

    CommandMenuItem {
        objectName: "startMenuItem"
        action: Action {
            text: "Ir al inicio"
            shortcut: "Home"
            enabled: root.playback.canPlay
            onTriggered: root.playback.goToStart()
        }
    }

    MenuSeparator {}

    CommandMenuItem {
        objectName: "repeatMenuItem"
        action: Action {
            text: "Repetir"
            shortcut: "R"
            checkable: true
            checked: root.playback.repeat
            enabled: root.playback.hasLoop
            onTriggered: {
                root.playback.toggleRepeat()
                checked = Qt.binding(() => root.playback.repeat)
            }
        }
    }

    CommandMenuItem {
        objectName: "clearLoopMenuItem"
        action: Action {
            text: "Quitar bucle"
            shortcut: "Shift+R"
            enabled: root.playback.hasLoop
            onTriggered: root.playback.clearLoop()
        }
    }

    CommandMenuItem {
        objectName: "bandOnlyMenuItem"
        action: Action {
            text: "Solo la banda visible"
            shortcut: "A"
            checkable: true
            checked: root.playback.bandOnly
            enabled: root.playback.canLimitBand || root.playback.bandOnly
            onTriggered: {
                root.playback.toggleBandOnly()
                checked = Qt.binding(() => root.playback.bandOnly)
            }
        }
    }

    MenuSeparator {}

    CommandMenuItem {
        action: Action {
            text: "Subir volumen"
            shortcut: "Ctrl+Up"
            onTriggered: root.playback.stepVolume(true)
        }
    }

    CommandMenuItem {
        action: Action {
            text: "Bajar volumen"
            shortcut: "Ctrl+Down"
            onTriggered: root.playback.stepVolume(false)
        }
    }
}
