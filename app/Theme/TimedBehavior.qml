import QtQuick
import Tonaro.Theme

// A property that follows its changes over `duration` milliseconds, for the small fades that need no spring:
// `TimedBehavior on opacity {}`. Under reduced motion the value jumps, and no frame is drawn for it.
Behavior {
    id: root

    property int duration: 200

    enabled: !Theme.reduceMotion

    NumberAnimation {
        duration: root.duration
    }
}
