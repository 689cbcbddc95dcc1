#!/usr/bin/env bash
# Renders the scalable icon into the PNG sizes of the hicolor theme (icons/<N>x<N>/org.tonaro.Tonaro.png).
# Run by hand after editing icons/org.tonaro.Tonaro.svg; the PNGs are committed. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/icons"
for size in 16 22 24 32 48 64 128 256 512; do
    mkdir -p "${size}x${size}"
    rsvg-convert --width "$size" --height "$size" org.tonaro.Tonaro.svg --output "${size}x${size}/org.tonaro.Tonaro.png"
done
