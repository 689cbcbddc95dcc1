#!/usr/bin/env bash
# Takes the screenshots in packaging/screenshots from the running program on a virtual display: the drop zone, and the
# spectrogram of a generated file (pink noise, a tone and a sweep through a 192 kbps MP3, saved as FLAC).
# Usage: packaging/take-screenshots.sh [BUILD_DIR]   (run by hand when the screens change; the PNGs are committed)
# Needs xvfb-run and ffmpeg (x11grab).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(cd "${1:-$here/../build}" && pwd)/tonaro
out=$here/screenshots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ffmpeg -loglevel error -y -f lavfi -i "anoisesrc=d=20:c=pink:r=44100:a=0.25" -f lavfi -i "sine=f=440:r=44100:d=20" \
    -f lavfi -i "aevalsrc='0.2*sin(2*PI*(200+400*t)*t)':s=44100:d=20" \
    -filter_complex "[0][1][2]amix=inputs=3:normalize=0,aformat=channel_layouts=stereo" -b:a 192k "$work/mezcla.mp3"
ffmpeg -loglevel error -y -i "$work/mezcla.mp3" -c:a flac "$work/Mezcla de prueba.flac"

# One shot: start the program with its own XDG folders (it is single-instance), wait for it to draw, grab the
# window's default 1240 × 780 from the top left corner (no window manager places it elsewhere), end it.
cat > "$work/shot.sh" <<'SHOT'
#!/usr/bin/env bash
set -euo pipefail
work=$1 out=$2 program=$3; shift 3
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
"$program" "$@" > "$work/tonaro.log" 2>&1 &
pid=$!
sleep 6
ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size 1240x780 -i "$DISPLAY" -frames:v 1 "$out"
kill "$pid"
wait "$pid" || true
SHOT
chmod +x "$work/shot.sh"
run() { xvfb-run -a -s "-screen 0 1600x1000x24" "$work/shot.sh" "$work" "$@"; }
run "$out/drop-zone.png" "$program"
run "$out/spectrogram.png" "$program" "$work/Mezcla de prueba.flac"
ls -l "$out"
