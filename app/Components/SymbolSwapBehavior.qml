import QtQuick
import Tonaro.Theme

// A symbol's name that changes with a short shrink and grow of `symbol`: `SymbolSwapBehavior on name { … }`.
// Under reduced motion the name changes at once.
Behavior {
    id: root

    required property Item symbol

    enabled: !Theme.reduceMotion

    SequentialAnimation {
        NumberAnimation { target: root.symbol; property: "scale"; to: 0.6; duration: 110 }
        PropertyAction {}
        NumberAnimation { target: root.symbol; property: "scale"; to: 1; duration: 160 }
    }
}
