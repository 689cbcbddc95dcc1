import QtQuick
import QtQuick.Controls.Basic
import Tonaro.Shell
import Tonaro.Theme

// What the application's windows share: the theme's background, the dark palette the standard controls (menus,
// tooltips, scroll bars) draw with, and the menu bar.
ApplicationWindow {
    id: root

    required property AppCommands appCommands

    color: Theme.windowBackground
    palette.window: Theme.controlWindow
    palette.windowText: Theme.textPrimary
    palette.base: Theme.controlBase
    palette.text: Theme.textPrimary
    palette.button: Theme.controlButton
    palette.buttonText: Theme.textPrimary
    palette.highlight: Theme.controlHighlight
    palette.highlightedText: Theme.controlHighlightedText
    palette.light: Theme.controlLight
    palette.midlight: Theme.controlLight
    palette.mid: Theme.controlMid
    palette.dark: Theme.windowBackground
    palette.disabled.windowText: Theme.textTertiary
    palette.disabled.buttonText: Theme.textTertiary

    menuBar: AppMenuBar {
        commands: root.appCommands
    }
}
