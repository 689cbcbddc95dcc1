#!/usr/bin/env bash
# Listening, measured at the monitor of a PulseAudio server of its own (a null sink, 44 100 Hz):
#  1. BUILD/bench/PlaybackBenchmark: the player's CPU while playing, whole and through "Solo la banda visible";
#  2. the desktop program: BUILD/tonaro with a 30-second 1 kHz tone, Space pressed with xdotool once its analysis
#     is over; the delay from the key to the tone at the monitor, and the program's CPU over 10 s of playing (the
#     playhead redrawing) against 10 s paused.
# Prints "playback-cpu …", "window-space-to-sound milliseconds=…" and
# "window-cpu playing=… paused=…" (% of one core). Usage: bench/playback.sh [BUILD_DIR] (default: build). It runs
# on a session bus of its own and, without a display, under xvfb-run; part 2 needs xdotool.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
# The benchmarks are not part of the default build: build them (and whatever they need) first.
cmake --build "$build" --target bench tonaro tonaro-cli >/dev/null
[[ -x $build/bench/PlaybackBenchmark && -x $build/tonaro ]] ||
    { echo "build the PlaybackBenchmark and tonaro targets first" >&2; exit 1; }
for tool in pulseaudio parec pactl ffmpeg; do command -v $tool >/dev/null || { echo "missing: $tool" >&2; exit 1; }; done

if [[ -z ${TONARO_PLAYBACK_OWN_BUS:-} ]] && command -v dbus-run-session >/dev/null; then
    exec env TONARO_PLAYBACK_OWN_BUS=1 dbus-run-session -- "$0" "$build"
fi
if [[ -z ${DISPLAY:-} ]]; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$build"
fi

nice -n 5 "$build/bench/PlaybackBenchmark"

command -v xdotool >/dev/null || { echo "(no xdotool: the window's figures are left out)"; exit 0; }
work=$(mktemp -d /tmp/tonaro-playback-XXXXXX)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/runtime" "$work/config" "$work/data" "$work/pulse"
chmod 0700 "$work/runtime"
printf 'autospawn = no\n' >"$work/client.conf"
XDG_RUNTIME_DIR="$work/pulse" HOME="$work" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --log-level=error -L "module-null-sink sink_name=bench rate=44100" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$work/native" >"$work/pulse.log" 2>&1 &
pids+=($!)
export PULSE_SERVER="unix:$work/native" PULSE_CLIENTCONFIG="$work/client.conf"
for ((i = 0; i < 200; i++)); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done

ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "sine=frequency=1000:duration=30:sample_rate=44100" \
    -ac 2 -c:a flac "$work/tone.flac"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" LIBGL_ALWAYS_SOFTWARE=1
"$build/tonaro" "$work/tone.flac" >"$work/stdout.txt" 2>"$work/stderr.txt" &
tonaro=$!
pids+=("$tonaro")
main=$(xdotool search --sync --onlyvisible --limit 1 --name '^Tonaro$')
sleep 6 # the analysis ends
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main" 2>/dev/null || true

parec --device=bench.monitor --raw --format=float32le --channels=1 --rate=44100 --latency-msec=5 >"$work/monitor.raw" &
pids+=($!)
sleep 1
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
hertz=$(getconf CLK_TCK)
paused_before=$(cpu_ticks "$tonaro"); paused_start=$(date +%s.%N)
sleep 10
paused_after=$(cpu_ticks "$tonaro"); paused_end=$(date +%s.%N)

# The recorded size the moment Space goes: the frames before it were heard before the key.
size_at_key=$(stat -c %s "$work/monitor.raw")
xdotool key --window "$main" space
sleep 1
playing_before=$(cpu_ticks "$tonaro"); playing_start=$(date +%s.%N)
sleep 10
playing_after=$(cpu_ticks "$tonaro"); playing_end=$(date +%s.%N)
xdotool key --window "$main" space
sleep 0.5

# The first sample after the key beyond 0.05 (awk stops reading there, so od's broken pipe is expected).
onset=$(od -An -v -t f4 -w4 -j "$size_at_key" "$work/monitor.raw" |
    awk '{ v = $1 < 0 ? -$1 : $1; if (v > 0.05) { print NR - 1; exit } }' || true)
[[ -n $onset ]] || { echo "no sound after Space" >&2; exit 1; }
awk -v f="$onset" 'BEGIN { printf "window-space-to-sound milliseconds=%.1f\n", f / 44.1 }'
awk -v pb="$paused_before" -v pa="$paused_after" -v ps="$paused_start" -v pe="$paused_end" \
    -v qb="$playing_before" -v qa="$playing_after" -v qs="$playing_start" -v qe="$playing_end" -v hz="$hertz" \
    'BEGIN { printf "window-cpu playing=%.2f paused=%.2f\n", (qa - qb) / hz / (qe - qs) * 100, (pa - pb) / hz / (pe - ps) * 100 }'
