import QtQuick
import Tonaro.Components
import Tonaro.Theme

// A symbol of the theme by name; a name the theme does not draw yet ("clock") comes from this module's own
// pictures, tinted the same way.
SymbolImage {
    readonly property bool themed: Theme.symbolNames.indexOf(name) >= 0

    pixelSize: 12
    source: themed ? Theme.symbolSource(name) : "qrc:/Tonaro/Screens/Spectrogram/Canvas/symbols/" + name + ".svg"
}
