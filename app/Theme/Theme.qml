pragma Singleton

import QtQuick

// The visual constants every screen takes its colours and fonts from.
QtObject {
    readonly property color windowBackground: "#05060e"
    readonly property color primaryText: "#b3ffffff"
    readonly property color secondaryText: "#73ffffff"
    readonly property string monospacedFamily: "DejaVu Sans Mono"
    readonly property int bodySize: 13
    readonly property int captionSize: 12
}
