#!/usr/bin/env bash
# Launch to window: starts BUILD/tonaro FILE under the current display RUNS times (after one warm-up launch),
# each with its own runtime, configuration and data folders, reads the milestones it prints with
# TONARO_STARTUP_TRACE=1 (milliseconds since the process started), and ends it once the main window's first
# frame is swapped. Prints the median of every milestone, then "launch-ms median=… min=… max=…" for the
# first frame. Usage: bench/launch.sh [BUILD_DIR] [FILE] [RUNS] (defaults: build, a generated 30-second
# FLAC, 9). Needs a display (run it under xvfb-run -a -s "-screen 0 1600x1000x24" when there is none).
# With LAUNCH_COMPARE="VAR=VALUE …", LAUNCH_COMPARE_BUILD=OTHER_BUILD_DIR or LAUNCH_COMPARE_PROGRAM=PROGRAM
# set, each run also launches the program with those variables added, or OTHER_BUILD_DIR/tonaro, or PROGRAM
# with the same file (the two in turn, A B A B …), and the second variant's figures follow as "launch-ms-b …"
# (e.g. LAUNCH_COMPARE_PROGRAM=build/bench/EmptyWindowLaunch, the floor: an empty window, which may quit
# after its first frame).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
# The benchmarks are not part of the default build: build them (and whatever they need) first.
cmake --build "$build" --target bench tonaro tonaro-cli >/dev/null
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

# One launch; its trace lines go to $work/<variant>/trace-N.txt. Fails when no first frame comes within 20 s.
launch() { # run variant [VAR=VALUE …]
    local run=$1 variant=$2 program=$program
    [[ $variant == b && -n ${LAUNCH_COMPARE_BUILD:-} ]] && program=$LAUNCH_COMPARE_BUILD/tonaro
    [[ $variant == b && -n ${LAUNCH_COMPARE_PROGRAM:-} ]] && program=$LAUNCH_COMPARE_PROGRAM
    shift 2
    local home=$work/home-$variant-$run trace=$work/$variant/trace-$run.txt
    mkdir -p "$home/runtime" "$home/config" "$home/data" "$work/$variant"
    chmod 0700 "$home/runtime"
    env XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        TONARO_STARTUP_TRACE=1 "$@" "$program" "$file" >/dev/null 2>"$trace" &
    child=$!
    local waited=0
    until grep -q "first frame swapped" "$trace" 2>/dev/null; do
        sleep 0.05
        waited=$((waited + 1))
        if ((waited > 400)) || { ! kill -0 "$child" 2>/dev/null && ! grep -q "first frame swapped" "$trace"; }; then
            echo "run $run: no first frame" >&2
            cat "$trace" >&2
            return 1
        fi
    done
    kill "$child" 2>/dev/null || true
    wait "$child" 2>/dev/null || true
    child=
}

read -r -a compare <<<"${LAUNCH_COMPARE:-}"
comparing=false
((${#compare[@]} == 0)) && [[ -z ${LAUNCH_COMPARE_BUILD:-}${LAUNCH_COMPARE_PROGRAM:-} ]] || comparing=true
launch warmup a
! $comparing || launch warmup b "${compare[@]}"
for ((run = 1; run <= runs; ++run)); do
    launch "$run" a
    ! $comparing || launch "$run" b "${compare[@]}"
done

# The first frame's milliseconds of each counted run of a variant, in run order: wall time, or with `cpu` the
# process's CPU time (which a busy machine disturbs less).
first_frames() { # variant [cpu]
    local column=2
    [[ ${2:-} == cpu ]] && column=5
    for ((run = 1; run <= runs; ++run)); do
        awk -v column=$column '/^tonaro-startup: .* first frame swapped$/ { print $column; exit }' \
            "$work/$1/trace-$run.txt"
    done
}

# Median, minimum and maximum of each milestone over the counted runs, in the order the program printed them.
summary() { # variant suffix
cat "$work/$1"/trace-[0-9]*.txt | awk -v suffix="$2" '
    /^tonaro-startup: / {
        ms = $2; name = $0; sub(/^tonaro-startup: [^ ]+ ms cpu [^ ]+ ms /, "", name)
        if (!(name in count)) order[++names] = name
        cpu[name, count[name] + 1] = $5
        wall[name, count[name] + 1] = ms
        values[name, ++count[name]] = ms
    }
    function sortvalues(name, n,   i, j, t) {
        for (i = 1; i <= n; ++i) sorted[i] = values[name, i]
        for (i = 2; i <= n; ++i)
            for (j = i; j > 1 && sorted[j - 1] + 0 > sorted[j] + 0; --j) { t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t }
    }
    function median(n) { return n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2 }
    END {
        print "  median wall  median cpu  milestone"
        for (k = 1; k <= names; ++k) {
            name = order[k]; n = count[name]
            for (i = 1; i <= n; ++i) values[name, i] = cpu[name, i]
            sortvalues(name, n); cpums = median(n)
            for (i = 1; i <= n; ++i) values[name, i] = wall[name, i]
            sortvalues(name, n)
            printf "%10.1f ms %8.1f ms  %s\n", median(n), cpums, name
            if (name == "first frame swapped") line = sprintf("launch-ms%s median=%.0f min=%.0f max=%.0f runs=%d", suffix, median(n), sorted[1], sorted[n], n)
        }
        print line
    }'
}
summary a ""
if $comparing; then
    echo "with ${LAUNCH_COMPARE_BUILD:+$LAUNCH_COMPARE_BUILD/tonaro }${LAUNCH_COMPARE_PROGRAM:+$LAUNCH_COMPARE_PROGRAM }${compare[*]}:"
    summary b -b
    # The ratio of the two launches run by run (each pair ran back to back), then their median.
    for kind in wall cpu; do
        name=launch-ratio
        [[ $kind == cpu ]] && name=launch-cpu-ratio
        paste <(first_frames a $kind) <(first_frames b $kind) | awk '$2 > 0 { print $1 / $2 }' | sort -g |
            awk -v name=$name '{ v[NR] = $1 } END { if (NR) printf "%s median=%.3f min=%.3f max=%.3f pairs=%d\n",
                name, NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[1], v[NR], NR }'
    done
fi
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
