pragma Singleton

import QtQuick
import Tonaro.Theme

// The time the moving components follow, in seconds, ticking about 24 times a second while motion is on and
// standing still under reduced motion, so that a still window draws no frames. It wraps every 1260 s, a whole
// number of turns of every movement (18 s aurora cycle, 9 s and 18/7 s halo turns).
QtObject {
    id: clock

    readonly property real period: 1260
    property real seconds: (Date.now() / 1000) % period

    readonly property Timer ticker: Timer {
        interval: 42
        repeat: true
        running: !Theme.reduceMotion
        onTriggered: clock.seconds = (Date.now() / 1000) % clock.period
    }
}
