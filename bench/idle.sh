#!/usr/bin/env bash
# Idle CPU of the desktop program with both windows open: starts BUILD/tonaro with a 30-second FLAC (the
# spectrogram window), hands the running program a folder of two such files (the library window), lets both
# analyses end, sends one input (a pointer move over the main window), waits 10 s and measures the process's
# CPU time (utime + stime of /proc/PID/stat) over the next 20 s. Prints "idle-cpu percent=… goal=1" in % of
# one core. Usage: bench/idle.sh [BUILD_DIR] (default: build). It runs on a session bus of its own
# (dbus-run-session); without a display it runs itself under xvfb-run (1600 × 1000) and, when openbox is
# installed, with that window manager, as on a desktop; the input needs xdotool (without it the folder's
# hand-over is the last thing that happened). The program runs with its own runtime, configuration and data
# folders and draws with the software rasteriser.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
program=$build/tonaro
[[ -x $program ]] || { echo "tonaro not found in $build (build the tonaro target first)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "missing: ffmpeg" >&2; exit 1; }

# A bus of its own, so that the folder goes to this program and never to a Tonaro the user has open.
if [[ -z ${TONARO_IDLE_OWN_BUS:-} ]] && command -v dbus-run-session >/dev/null; then
    exec env TONARO_IDLE_OWN_BUS=1 dbus-run-session -- "$0" "$build"
fi
if [[ -z ${DISPLAY:-} ]]; then
    command -v xvfb-run >/dev/null || { echo "no display and no xvfb-run" >&2; exit 1; }
    exec env TONARO_IDLE_OWN_DISPLAY=1 xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$build"
fi

settle_seconds=8 # for both analyses to end
quiet_seconds=10 # after the input
measure_seconds=20

work=$(mktemp -d /tmp/tonaro-idle-XXXXXX)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

window_manager=none
if [[ -n ${TONARO_IDLE_OWN_DISPLAY:-} ]] && command -v openbox >/dev/null; then
    openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    window_manager=openbox
    sleep 1
fi

pink() { # output
    ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "anoisesrc=d=30:c=pink:r=44100:a=0.3" \
        -ac 2 -sample_fmt s16 -c:a flac "$1"
}
pink "$work/song.flac"
mkdir "$work/album"
pink "$work/album/one.flac"
cp "$work/album/one.flac" "$work/album/two.flac"

mkdir -p "$work/runtime" "$work/config" "$work/data"
chmod 0700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    LIBGL_ALWAYS_SOFTWARE=1
TONARO_STARTUP_TRACE=1 "$program" "$work/song.flac" >"$work/stdout.txt" 2>"$work/stderr.txt" &
tonaro=$!
pids+=("$tonaro")
# Once its first frame is on screen the program takes hand-overs.
for ((waited = 0; waited < 600; waited++)); do
    grep -q "first frame swapped" "$work/stderr.txt" && break
    kill -0 "$tonaro" 2>/dev/null || { echo "tonaro ended early" >&2; cat "$work/stderr.txt" >&2; exit 1; }
    sleep 0.05
done
# The running program takes the folder: its library window opens.
timeout 30 "$program" "$work/album" >/dev/null 2>&1 || { echo "the folder was not handed over" >&2; exit 1; }
sleep "$settle_seconds"

input=none
if command -v xdotool >/dev/null; then
    main=$(xdotool search --sync --onlyvisible --limit 1 --name '^Tonaro$' 2>/dev/null || true)
    if [[ -n $main ]]; then
        xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main" 2>/dev/null || true
        xdotool mousemove --window "$main" 300 300 mousemove_relative 5 5
        input="pointer move"
    fi
fi
sleep "$quiet_seconds"

cpu_ticks() { # pid → utime + stime (fields 14 and 15; the name before them may hold spaces)
    sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}
hertz=$(getconf CLK_TCK)
before=$(cpu_ticks "$tonaro")
started=$(date +%s.%N)
sleep "$measure_seconds"
after=$(cpu_ticks "$tonaro")
ended=$(date +%s.%N)
kill -0 "$tonaro" 2>/dev/null || { echo "tonaro ended during the measurement" >&2; exit 1; }

percent=$(awk -v b="$before" -v a="$after" -v hz="$hertz" -v s="$started" -v e="$ended" \
    'BEGIN { printf "%.2f", (a - b) / hz / (e - s) * 100 }')
echo "window manager: $window_manager; input: $input; measured ${measure_seconds} s from ${quiet_seconds} s after it"
echo "idle-cpu percent=$percent goal=1"
