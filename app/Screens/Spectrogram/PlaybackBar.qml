import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tonaro.Components
import Tonaro.Screens.Spectrogram
import Tonaro.Theme

// The listening controls above the picture, in one glass bar: play and pause, the playhead's time, "Repetir"
// with the loop passage, "Solo la banda visible" with the band heard, a notice when the sound output fails,
// and the window's own volume.
Item {
    id: root

    required property PlaybackController playback

    implicitHeight: row.implicitHeight + 2 * Theme.spacingMedium
    Accessible.role: Accessible.ToolBar
    Accessible.name: "Reproducción"

    GlassPanelModifier {
        anchors.fill: parent
        cornerRadius: Theme.radiusCard
    }

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.leftMargin: Theme.spacingXLarge
        anchors.rightMargin: Theme.spacingXLarge
        spacing: Theme.spacingXLarge

        GlassButton {
            objectName: "playButton"
            text: root.playback.playLabel
            enabled: root.playback.canPlay
            opacity: enabled ? 1 : 0.4
            prominent: root.playback.isPlaying
            Accessible.name: text
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: root.playback.playLabel + " (Espacio)"

            onClicked: root.playback.togglePlay()
        }

        Text {
            objectName: "playbackTime"
            text: root.playback.timeText
            font: Theme.mediumMonospacedFont
            color: Theme.textPrimary
            Accessible.role: Accessible.StaticText
            Accessible.name: "Posición " + text
        }

        GlassButton {
            objectName: "repeatButton"
            text: "Repetir"
            checkable: true
            checked: root.playback.repeat
            enabled: root.playback.hasLoop
            opacity: enabled ? 1 : 0.4
            prominent: checked
            Accessible.name: text
            Accessible.checkable: true
            Accessible.checked: checked
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: "Repetir el bucle (R); arrastre sobre el eje de tiempo para elegirlo"

            onClicked: {
                root.playback.toggleRepeat()
                checked = Qt.binding(() => root.playback.repeat)
            }
        }

        Text {
            objectName: "loopText"
            visible: text !== ""
            text: root.playback.loopText
            font: Theme.captionFont
            color: Theme.textSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        GlassButton {
            objectName: "bandOnlyButton"
            text: "Solo la banda visible"
            checkable: true
            checked: root.playback.bandOnly
            enabled: root.playback.canLimitBand || root.playback.bandOnly
            opacity: enabled ? 1 : 0.4
            prominent: checked
            Accessible.name: text
            Accessible.checkable: true
            Accessible.checked: checked
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: "Oír solo las frecuencias visibles (A); acerque antes el eje de frecuencia"

            onClicked: {
                root.playback.toggleBandOnly()
                checked = Qt.binding(() => root.playback.bandOnly)
            }
        }

        Text {
            objectName: "bandText"
            visible: text !== ""
            text: root.playback.bandText
            font: Theme.captionFont
            color: Theme.cyan
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            objectName: "playbackNotice"
            Layout.fillWidth: true
            text: root.playback.notice
            elide: Text.ElideRight
            font: Theme.captionFont
            color: Theme.textPrimary
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }

        Text {
            text: root.playback.volumeText
            font: Theme.captionFont
            color: Theme.textSecondary
            Accessible.ignored: true
        }

        Slider {
            objectName: "volumeSlider"
            Layout.preferredWidth: 120
            from: 0
            to: 1
            stepSize: 0.05
            value: root.playback.volume
            focusPolicy: Qt.TabFocus
            Accessible.name: "Volumen"

            onMoved: root.playback.setVolume(value)
        }
    }
}
