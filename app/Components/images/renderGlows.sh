#!/usr/bin/env bash
# Redraws the glows that were drawn live before, as pictures with their transparency:
#  - heroGlow.png: the drop zone's hero glow, the theme's brand gradient (cyan, violet, pink from left to right;
#    keep in step with Theme.brandGradient) on a 120-point disc through FastBlur (radius 40, transparent border),
#    on a 248-point square (64 points of border all round);
#  - crosshairDot.png (and @2x): the crosshair's cyan dot (7 points) with GlowModifier's two shadows (cyan at 55 %
#    radius 4, then at 30 % radius 8), centred on a 41-point square;
#  - plotGlow.png: the spectrogram plot's glow, RectangularGlow (radius 12, spread 0, corner radius 22: the theme's
#    tile radius plus the glow's) in opaque cyan around a 120-point square, on a 188-point square (34 points of
#    border all round: the glow and its corner radius); drawn as a nine-patch with borders of 60 points, its
#    opacity the glow colour's alpha;
#  - legendGlow.png: the decibel legend bar's glow, the shadow alone of DropShadow (cyan at 40 %, radius 6, 13
#    samples, transparent border) of a 10 × 60-point bar with corners of radius 3, without the bar, on a 26 ×
#    76-point rectangle (8 points of border all round); drawn behind the bar with its middle rows stretched.
# Needs xvfb-run, qmltestrunner and Qt5Compat.GraphicalEffects.   app/Components/images/renderGlows.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/glows-XXXXXX)
trap 'rm -rf "$work"' EXIT
cat >"$work/tst_Glows.qml" <<QML
import QtQuick
import QtTest
import Qt5Compat.GraphicalEffects
import Qt5Compat.GraphicalEffects.private

Item {
    width: 400
    height: 400

    Item {
        id: hero

        width: 248
        height: 248

        Item {
            x: 64
            y: 64
            width: 120
            height: 120

            Rectangle {
                id: disc

                anchors.fill: parent
                radius: width / 2
                visible: false
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: Qt.rgba(0.38, 0.86, 1.0, 1) }
                    GradientStop { position: 0.5; color: Qt.rgba(0.72, 0.42, 1.0, 1) }
                    GradientStop { position: 1.0; color: Qt.rgba(1.0, 0.36, 0.62, 1) }
                }
            }

            FastBlur {
                anchors.fill: parent
                source: disc
                radius: 40
                transparentBorder: true
                cached: true
            }
        }
    }

    // The dot at scale 1 and 2.
    component GlowingDot: Item {
        id: dotFrame

        property real dotScale: 1
        readonly property color cyan: Qt.rgba(0.38, 0.86, 1.0, 1)

        width: 41 * dotScale
        height: 41 * dotScale

        Rectangle {
            anchors.centerIn: parent
            width: 7 * dotFrame.dotScale
            height: 7 * dotFrame.dotScale
            radius: 3.5 * dotFrame.dotScale
            color: dotFrame.cyan
            layer.enabled: true
            layer.effect: Item {
                property var source

                DropShadow {
                    id: inner

                    anchors.fill: parent
                    source: parent.source
                    color: Qt.rgba(dotFrame.cyan.r, dotFrame.cyan.g, dotFrame.cyan.b, 0.55)
                    radius: 4 * dotFrame.dotScale
                    samples: Math.ceil(8 * dotFrame.dotScale) * 2 + 1
                    transparentBorder: true
                    visible: false
                }

                DropShadow {
                    anchors.fill: parent
                    source: inner
                    color: Qt.rgba(dotFrame.cyan.r, dotFrame.cyan.g, dotFrame.cyan.b, 0.30)
                    radius: 8 * dotFrame.dotScale
                    samples: Math.ceil(8 * dotFrame.dotScale) * 4 + 1
                    transparentBorder: true
                }
            }
        }
    }

    GlowingDot {
        id: dot

        x: 260
    }

    Item {
        id: plotGlow

        y: 210
        width: 188
        height: 188

        RectangularGlow {
            x: 34
            y: 34
            width: 120
            height: 120
            glowRadius: 12
            spread: 0
            cornerRadius: 22
            color: Qt.rgba(0.38, 0.86, 1.0, 1)
        }
    }

    GlowingDot {
        id: dot2x

        x: 260
        y: 60
        dotScale: 2
    }

    Item {
        id: legendGlow

        x: 200
        y: 210
        width: 26
        height: 76

        Rectangle {
            id: legendBar

            x: 8
            y: 8
            width: 10
            height: 60
            radius: 3
            visible: false
        }

        Item {
            id: legendShadow

            anchors.fill: parent
            visible: false

            DropShadowBase {
                x: 8
                y: 8
                width: 10
                height: 60
                source: legendBar
                color: Qt.rgba(0.38, 0.86, 1.0, 0.4)
                radius: 6
                samples: 13
                transparentBorder: true
            }
        }

        Item {
            id: legendHole

            anchors.fill: parent
            visible: false

            Rectangle {
                x: 8
                y: 8
                width: 10
                height: 60
                radius: 3
            }
        }

        // The shadow without the bar itself, which is drawn over it.
        OpacityMask {
            anchors.fill: parent
            source: legendShadow
            maskSource: legendHole
            invert: true
        }
    }

    TestCase {
        name: "Glows"
        when: windowShown

        function save(item, file) {
            let saved = false
            item.grabToImage(result => saved = result.saveToFile("$work/" + file))
            tryVerify(() => saved, 5000)
        }

        function test_render() {
            wait(300)
            save(hero, "heroGlow.png")
            save(dot, "crosshairDot.png")
            save(dot2x, "crosshairDot@2x.png")
            save(plotGlow, "plotGlow.png")
            save(legendGlow, "legendGlow.png")
        }
    }
}
QML
LIBGL_ALWAYS_SOFTWARE=1 QSG_RHI_BACKEND=opengl xvfb-run -a -s "-screen 0 800x600x24" \
    "$(qtpaths6 --query QT_HOST_BINS 2>/dev/null || echo /usr/lib/qt6/bin)/qmltestrunner" \
    -input "$work/tst_Glows.qml" >"$work/log.txt" 2>&1 || { cat "$work/log.txt" >&2; exit 1; }
cp "$work"/*.png "$here/"
echo "wrote $(cd "$work" && echo *.png) in $here"
