pragma Singleton

import QtQuick
import Tonaro.Theme

// The time the idle movements follow, in seconds. It ticks six times a second while motion is on: each tick
// redraws the whole window, and on a software rasteriser a faster tick keeps a core busy for a slow drift
// (the aurora's 18 s cycle). Under reduced motion it stands still, so a still window draws no frames. It wraps
// every 1260 s, a whole number of turns of every movement (18 s aurora cycle, 9 s and 18/7 s halo turns).
QtObject {
    id: clock

    readonly property real period: 1260
    property real seconds: (Date.now() / 1000) % period

    readonly property Timer ticker: Timer {
        interval: 166
        repeat: true
        running: !Theme.reduceMotion
        onTriggered: clock.seconds = (Date.now() / 1000) % clock.period
    }
}
