import QtQuick
import QtQuick.Controls.Basic
import Tonaro.Shell
import Tonaro.Theme

// The menu bar of both windows: "Archivo", "Análisis" and "Visualización" (Alt+A, Alt+N, Alt+V). Each entry
// calls one command; the commands decide when an entry is enabled. "Archivo" ends with the desktop's usual
// "Cerrar ventana" (Ctrl+W) and "Salir" (Ctrl+Q); "Visualización" with the "Animaciones" switch. Single-letter
// shortcuts do not reach the window while a text field has the focus (the field takes the key).
MenuBar {
    id: root

    required property AppCommands commands

    // Qt's menu bar stays in its open-menu mode when Escape closes a menu while the pointer is on its title:
    // the title stays lit, hovering another title opens that menu and the next click on the title opens
    // nothing. Escape therefore closes a menu (not one of its submenus) through its title, as a click on the
    // title does, which leaves that mode, and the focus goes back where it was. A title is lit while its menu
    // is open, or pressed, or under the pointer.
    delegate: MenuBarItem {
        id: barItem

        readonly property bool menuShown: menu !== null && menu.visible
        readonly property bool lit: down || highlighted && (hovered || menuShown)
        // What had the keyboard focus before the menu opened.
        property Item focusBefore: null

        Connections {
            target: barItem.menu

            function onAboutToShow() {
                barItem.focusBefore = barItem.Window.activeFocusItem
            }
        }

        // The menu leaves Escape to the shortcut below (a submenu keeps it, and closes alone).
        Binding {
            target: barItem.menu
            property: "closePolicy"
            value: Popup.CloseOnPressOutside
        }

        Shortcut {
            sequence: "Escape"
            enabled: barItem.menuShown && !(barItem.menu.currentItem && barItem.menu.currentItem.subMenu
                                             && barItem.menu.currentItem.subMenu.visible)
            onActivated: {
                const focusBefore = barItem.focusBefore
                barItem.triggered()
                // Closing through the title gave it, and the bar, the focus.
                barItem.focus = false
                root.focus = false
                if (focusBefore)
                    focusBefore.forceActiveFocus()
            }
        }

        background: Rectangle {
            objectName: "menuBarItemBackground"
            implicitWidth: 40
            implicitHeight: 40
            color: barItem.lit ? barItem.palette.mid : "transparent"
        }
    }

    Menu {
        objectName: "fileMenu"
        width: 300
        title: "&Archivo"

        CommandMenuItem {
            action: Action {
                text: "Abrir…"
                shortcut: "Ctrl+O"
                onTriggered: root.commands.open()
            }
        }

        Menu {
            id: recentMenu

            objectName: "recentMenu"
            width: 300
            title: "Abrir recientes"

            onAboutToShow: root.commands.refreshRecentFiles()

            Instantiator {
                model: root.commands.recentFiles

                delegate: CommandMenuItem {
                    required property var modelData

                    text: modelData.title
                    onTriggered: root.commands.openRecent(modelData.path)
                }

                onObjectAdded: (index, object) => recentMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => recentMenu.removeItem(object)
            }

            // Shown only above a list of files.
            MenuSeparator {
                visible: root.commands.hasRecentFiles
                height: root.commands.hasRecentFiles ? implicitHeight : 0
            }

            // Drawn like every other entry: the plain style's item does not dim when disabled.
            CommandMenuItem {
                objectName: "clearRecentItem"
                text: "Borrar menú"
                enabled: root.commands.hasRecentFiles
                onTriggered: root.commands.clearRecentFiles()
            }
        }

        CommandMenuItem {
            action: Action {
                text: "Analizar carpeta…"
                shortcut: "Shift+Ctrl+O"
                onTriggered: root.commands.analyzeFolder()
            }
        }

        CommandMenuItem {
            action: Action {
                text: "Mostrar biblioteca"
                shortcut: "Ctrl+L"
                onTriggered: root.commands.showLibrary()
            }
        }

        MenuSeparator {}

        CommandMenuItem {
            objectName: "compareItem"
            action: Action {
                text: "Comparar con…"
                enabled: root.commands.canCompare
                onTriggered: root.commands.compareWith()
            }
        }

        CommandMenuItem {
            action: Action {
                text: "Guardar como PNG…"
                shortcut: "Ctrl+S"
                enabled: root.commands.canSavePNG
                onTriggered: root.commands.savePNG()
            }
        }

        MenuSeparator {}

        // The desktop's own window and application entries: the window this bar belongs to, then everything.
        CommandMenuItem {
            action: Action {
                text: "Cerrar ventana"
                shortcut: "Ctrl+W"
                onTriggered: root.Window.window.close()
            }
        }

        CommandMenuItem {
            action: Action {
                text: "Salir"
                shortcut: "Ctrl+Q"
                onTriggered: Qt.quit()
            }
        }
    }

    Menu {
        objectName: "analysisMenu"
        width: 260
        title: "A&nálisis"

        StepMenuItem {
            title: "Canal siguiente"
            letter: "C"
            forward: true
            commandEnabled: root.commands.hasSpectrogram
            onStep: forward => root.commands.stepChannel(forward)
        }

        StepMenuItem {
            title: "Canal anterior"
            letter: "C"
            forward: false
            commandEnabled: root.commands.hasSpectrogram
            onStep: forward => root.commands.stepChannel(forward)
        }

        StepMenuItem {
            title: "Stream siguiente"
            letter: "S"
            forward: true
            commandEnabled: root.commands.hasSpectrogram
            onStep: forward => root.commands.stepStream(forward)
        }

        StepMenuItem {
            title: "Stream anterior"
            letter: "S"
            forward: false
            commandEnabled: root.commands.hasSpectrogram
            onStep: forward => root.commands.stepStream(forward)
        }

        MenuSeparator {}

        StepMenuItem {
            title: "Aumentar DFT"
            letter: "F"
            forward: true
            commandEnabled: root.commands.hasSpectrogram
            onStep: forward => root.commands.stepFFTSize(forward)
        }

        StepMenuItem {
            title: "Reducir DFT"
            letter: "F"
            forward: false
            commandEnabled: root.commands.hasSpectrogram
            onStep: forward => root.commands.stepFFTSize(forward)
        }

        StepMenuItem {
            title: "Ventana siguiente"
            letter: "W"
            forward: true
            commandEnabled: root.commands.hasSpectrogram
            onStep: forward => root.commands.stepWindow(forward)
        }

        StepMenuItem {
            title: "Ventana anterior"
            letter: "W"
            forward: false
            commandEnabled: root.commands.hasSpectrogram
            onStep: forward => root.commands.stepWindow(forward)
        }

        MenuSeparator {}

        CommandMenuItem {
            action: Action {
                text: "Cancelar análisis"
                shortcut: "Ctrl+."
                enabled: root.commands.canCancelAnalysis
                onTriggered: root.commands.cancelAnalysis()
            }
        }
    }

    Menu {
        objectName: "viewMenu"
        width: 330
        title: "&Visualización"

        StepMenuItem {
            title: "Paleta siguiente"
            letter: "P"
            forward: true
            commandEnabled: root.commands.hasSpectrogram
            onStep: forward => root.commands.stepPalette(forward)
        }

        StepMenuItem {
            title: "Paleta anterior"
            letter: "P"
            forward: false
            commandEnabled: root.commands.hasSpectrogram
            onStep: forward => root.commands.stepPalette(forward)
        }

        MenuSeparator {}

        StepMenuItem {
            title: "Subir límite superior"
            letter: "U"
            forward: true
            commandEnabled: root.commands.hasSpectrogram
            onStep: forward => root.commands.stepUpperLimit(forward)
        }

        StepMenuItem {
            title: "Bajar límite superior"
            letter: "U"
            forward: false
            commandEnabled: root.commands.hasSpectrogram
            onStep: forward => root.commands.stepUpperLimit(forward)
        }

        StepMenuItem {
            title: "Subir límite inferior"
            letter: "L"
            forward: true
            commandEnabled: root.commands.hasSpectrogram
            onStep: forward => root.commands.stepLowerLimit(forward)
        }

        StepMenuItem {
            title: "Bajar límite inferior"
            letter: "L"
            forward: false
            commandEnabled: root.commands.hasSpectrogram
            onStep: forward => root.commands.stepLowerLimit(forward)
        }

        CommandMenuItem {
            action: Action {
                text: "Restablecer rango de dB"
                onTriggered: root.commands.resetDecibelRange()
            }
        }

        MenuSeparator {}

        CommandMenuItem {
            action: Action {
                text: "Alternar escala lineal/logarítmica"
                shortcut: "G"
                onTriggered: root.commands.toggleFrequencyScale()
            }
        }

        CommandMenuItem {
            action: Action {
                text: "Mostrar/ocultar veredicto"
                shortcut: "V"
                onTriggered: root.commands.toggleQualityPanel()
            }
        }

        CommandMenuItem {
            objectName: "bitrateMarksMenuItem"
            action: Action {
                text: "Marcas de bit rate"
                shortcut: "B"
                checkable: true
                checked: root.commands.showsBitrateMarks
                // As with "Animaciones": the flip ends the binding, the command sets the state, the binding
                // comes back.
                onTriggered: {
                    root.commands.toggleBitrateMarks()
                    checked = Qt.binding(() => root.commands.showsBitrateMarks)
                }
            }
        }

        MenuSeparator {}

        // Time zooms with the wheel; frequency with Shift (or Alt) and the wheel, or these keys.
        StepMenuItem {
            title: "Acercar frecuencia"
            letter: "Z"
            forward: true
            commandEnabled: root.commands.hasSpectrogram
            onStep: forward => root.commands.zoomFrequency(forward)
        }

        StepMenuItem {
            title: "Alejar frecuencia"
            letter: "Z"
            forward: false
            commandEnabled: root.commands.hasSpectrogram
            onStep: forward => root.commands.zoomFrequency(forward)
        }

        CommandMenuItem {
            action: Action {
                text: "Restablecer zoom"
                shortcut: "Ctrl+0"
                onTriggered: root.commands.resetZoom()
            }
        }

        MenuSeparator {}

        // The user's switch for every movement (kept between launches); the desktop's own setting also
        // stops them.
        CommandMenuItem {
            objectName: "animationsMenuItem"
            action: Action {
                text: "Animaciones"
                checkable: true
                checked: AnimationPreference.enabled
                // Triggering flips `checked`, which ends its binding: the switch takes the new state and the
                // binding comes back, so a flip from the other window's menu shows here too.
                onTriggered: {
                    AnimationPreference.enabled = checked
                    checked = Qt.binding(() => AnimationPreference.enabled)
                }
            }
        }
    }
}
