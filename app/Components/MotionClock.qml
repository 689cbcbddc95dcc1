pragma Singleton

import QtQuick
import Tonaro.Theme

// The time the idle movements follow, in seconds. It ticks six times a second while motion is on and the
// program is awake (a window of it in front, input or a change in the last few seconds): each tick redraws
// the whole window, and on a software rasteriser a faster tick keeps a core busy for a slow drift (the
// aurora's 18 s cycle). Otherwise it stands still, so a still window draws no frames. It counts only the time
// it runs, so a movement goes on from where it stopped. It wraps every 1260 s, a whole number of turns of
// every movement (18 s aurora cycle, 9 s and 18/7 s halo turns).
QtObject {
    id: clock

    readonly property real period: 1260
    property real seconds: (Date.now() / 1000) % period
    readonly property bool running: ticker.running
    // When the last tick (or the start) was, in milliseconds since the epoch.
    property real lastTick: 0

    // A late tick (a busy machine) moves on by at most this much.
    readonly property real longestStep: 0.5

    function advance() {
        const now = Date.now()
        const step = Math.max(0, Math.min((now - lastTick) / 1000, longestStep))
        seconds = (seconds + step) % period
        lastTick = now
    }

    // Called where something else draws the window anyway (a playback tick): while the clock runs, the
    // movements take their step in that frame and the clock's own tick waits a whole interval from now, so a
    // playing window draws one frame for both rather than one for each.
    function advanceAlong() {
        if (!ticker.running)
            return
        advance()
        ticker.restart()
    }

    readonly property Timer ticker: Timer {
        interval: 166
        repeat: true
        running: !Theme.reduceMotion && MotionActivity.awake
        onRunningChanged: clock.lastTick = Date.now()
        onTriggered: clock.advance()
    }
}
