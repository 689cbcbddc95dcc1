import QtQuick

// One spring of the theme: its response (the period of the undamped oscillation, in seconds) and damping
// fraction, turned into SpringAnimation's parameters. SpringAnimation steps every 16 ms with
// v += spring·Δx − damping·v, so spring = ω²·0.016 and damping = 2ζω·0.016 for ω = 2π / response.
QtObject {
    required property real response
    required property real dampingFraction

    readonly property real angularFrequency: 2 * Math.PI / response
    readonly property real spring: angularFrequency * angularFrequency * 0.016
    readonly property real damping: 2 * dampingFraction * angularFrequency * 0.016
    readonly property real epsilon: 0.001
}
