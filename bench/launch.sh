#!/usr/bin/env bash
# Launch to window: starts BUILD/tonaro FILE under the current display RUNS times (after one warm-up launch),
# each with its own runtime, configuration and data folders, reads the milestones it prints with
# TONARO_STARTUP_TRACE=1 (milliseconds since the process started), and ends it once the main window's first
# frame is swapped. Prints the median of every milestone, then "launch-ms median=… min=… max=…" for the
# first frame. Usage: bench/launch.sh [BUILD_DIR] [FILE] [RUNS] (defaults: build, a generated 30-second
# FLAC, 9). Needs a display (run it under xvfb-run -a -s "-screen 0 1600x1000x24" when there is none).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${3:-9}
program=$build/tonaro
[[ -x $program ]] || { echo "tonaro not found in $build (build the tonaro target first)" >&2; exit 1; }
[[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]] || { echo "no display: run under xvfb-run" >&2; exit 1; }

work=$(mktemp -d /tmp/tonaro-launch-XXXXXX)
child=
cleanup() {
    [[ -n $child ]] && kill "$child" 2>/dev/null && wait "$child" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

file=${2:-}
if [[ -z $file ]]; then
    file=$work/pink.flac
    ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "anoisesrc=d=30:c=pink:r=44100:a=0.3" \
        -ac 2 -sample_fmt s16 -c:a flac "$file"
fi
file=$(realpath "$file")

# One launch; its trace lines go to $work/trace-N.txt. Fails when no first frame comes within 20 s.
launch() {
    local run=$1 home=$work/home-$1 trace=$work/trace-$1.txt
    mkdir -p "$home/runtime" "$home/config" "$home/data"
    chmod 0700 "$home/runtime"
    XDG_RUNTIME_DIR=$home/runtime XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
        TONARO_STARTUP_TRACE=1 "$program" "$file" >/dev/null 2>"$trace" &
    child=$!
    local waited=0
    until grep -q 'first frame swapped' "$trace"; do
        sleep 0.05
        waited=$((waited + 1))
        if ((waited > 400)) || ! kill -0 "$child" 2>/dev/null; then
            echo "run $run: no first frame" >&2
            cat "$trace" >&2
            return 1
        fi
    done
    kill "$child" 2>/dev/null || true
    wait "$child" 2>/dev/null || true
    child=
}

launch warmup
for ((run = 1; run <= runs; ++run)); do
    launch "$run"
done

# Median, minimum and maximum of each milestone over the counted runs, in the order the program printed them.
cat "$work"/trace-[0-9]*.txt | awk '
    /^tonaro-startup: / {
        ms = $2; name = $0; sub(/^tonaro-startup: [^ ]+ ms /, "", name)
        if (!(name in count)) order[++names] = name
        values[name, ++count[name]] = ms
    }
    function sortvalues(name, n,   i, j, t) {
        for (i = 1; i <= n; ++i) sorted[i] = values[name, i]
        for (i = 2; i <= n; ++i)
            for (j = i; j > 1 && sorted[j - 1] + 0 > sorted[j] + 0; --j) { t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t }
    }
    function median(n) { return n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2 }
    END {
        for (k = 1; k <= names; ++k) {
            name = order[k]; n = count[name]; sortvalues(name, n)
            printf "%8.1f ms  %s\n", median(n), name
            if (name == "first frame swapped") line = sprintf("launch-ms median=%.0f min=%.0f max=%.0f runs=%d", median(n), sorted[1], sorted[n], n)
        }
        print line
    }'
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
