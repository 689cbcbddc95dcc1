import QtQuick
import Tonaro.Theme

// A ripple over `sourceItem` from `origin` each time `trigger` changes: `elapsed` runs from 0 to 1.1 over
// 1.1 s. Under reduced motion nothing is drawn and the item stays as it is.
Item {
    id: root

    required property Item sourceItem
    property point origin
    property var trigger
    property real elapsed: 0

    x: sourceItem.x
    y: sourceItem.y
    width: sourceItem.width
    height: sourceItem.height
    enabled: false
    Accessible.ignored: true

    onTriggerChanged: {
        if (!Theme.reduceMotion)
            run.restart()
    }

    NumberAnimation {
        id: run

        target: root
        property: "elapsed"
        from: 0
        to: 1.1
        duration: 1100
    }

    Loader {
        anchors.fill: parent
        active: !Theme.reduceMotion && root.elapsed > 0 && root.elapsed < 1.1

        sourceComponent: RippleShaderModifier {
            sourceItem: root.sourceItem
            origin: root.origin
            elapsed: root.elapsed
        }
    }
}
