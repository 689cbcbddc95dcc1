import QtQuick
import Tonaro.Theme

// The playhead on the picture, a thin cyan line, and the loop passage as a tinted stretch (stronger while
// "Repetir" is on), placed by the playback controls' fractions across the visible picture.
Item {
    id: root

    property real playheadX: 0
    property bool showsPlayhead: false
    property bool hasLoop: false
    property bool repeat: false
    property real loopStartX: 0
    property real loopEndX: 0

    Rectangle {
        objectName: "loopPassage"
        readonly property real fromX: Math.max(0, root.loopStartX) * root.width
        readonly property real toX: Math.min(1, root.loopEndX) * root.width

        visible: root.hasLoop && toX > fromX
        x: fromX
        width: toX - fromX
        height: root.height
        color: Qt.rgba(Theme.cyan.r, Theme.cyan.g, Theme.cyan.b, root.repeat ? 0.16 : 0.07)
        border.width: 0
    }

    Rectangle {
        objectName: "playheadLine"
        visible: root.showsPlayhead
        x: root.playheadX * root.width - width / 2
        width: 1.5
        height: root.height
        color: Theme.cyan
        Accessible.ignored: true
    }
}
