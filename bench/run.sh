#!/usr/bin/env bash
# The speed and memory goals, each printed as a line of its own. A comparison runs its two commands in turn
# (A B A B …) in one run of this script and reports the median of the pair-by-pair ratios, so a machine whose
# speed drifts affects both sides alike. Usage: bench/run.sh [BUILD_DIR] [RUNS] (defaults: build, 7).
# Needs ffmpeg, sox, xargs and /usr/bin/time; the GPU and launch figures need an X server (or xvfb-run) and the
# benchmark targets, which it builds first (cmake --build BUILD_DIR --target bench: SpectrogramRendererBenchmark
# CanvasInteractionBenchmark EmptyWindowLaunch tonaro); they draw with the software rasteriser. Three of them
# are goals against the floor of the same window measured beside them (pairs of runs, GUI_PAIRS of them,
# default 5): CPU per pointer move against the window without the canvas, the worst cross-fade frame against
# the canvas whose picture costs nothing, and launch to first frame against an empty ApplicationWindow. The
# idle CPU figure (bench/idle.sh) uses openbox and xdotool when they are installed. The session memory comes
# from bench/memory.sh (a few minutes; n/a where the program logs to the journal).
# Fixtures go to a temporary folder that is removed at the end.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-7}
cli=$build/tonaro-cli
# The benchmarks are not part of the default build: build them (and whatever they need) first.
cmake --build "$build" --target bench tonaro tonaro-cli >/dev/null
[[ -x $cli ]] || { echo "tonaro-cli not found in $build (build the tonaro-cli target first)" >&2; exit 1; }
for tool in ffmpeg sox xargs /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d /tmp/tonaro-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

# Stereo pink noise with different channels: a FLAC that costs as much to decode as music does.
make_flac() { # seconds output
    ffmpeg -hide_banner -loglevel error -nostdin -y \
        -f lavfi -i "anoisesrc=d=$1:c=pink:r=44100:a=0.3:s=1" \
        -f lavfi -i "anoisesrc=d=$1:c=pink:r=44100:a=0.3:s=2" \
        -filter_complex "[0:a][1:a]amerge=inputs=2" -sample_fmt s16 -c:a flac "$2"
}

# Runs a shell command line under /usr/bin/time; prints "seconds peakKiB".
measure() {
    local report=$work/time.txt
    /usr/bin/time -f "%e %M" -o "$report" bash -c "$1" >/dev/null 2>"$work/stderr.txt" || {
        echo "failed: $1" >&2
        cat "$work/stderr.txt" >&2
        exit 1
    }
    tail -n 1 "$report"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "n/a"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs A and B in turn `runs` times after one warm-up of each; prints "medianA medianB medianRatio peakKiBofA".
paired() { # commandA commandB
    local a b ratios="" as="" bs="" peak=0
    measure "$1" >/dev/null
    measure "$2" >/dev/null
    for ((i = 0; i < runs; i++)); do
        read -r a kib < <(measure "$1")
        read -r b _ < <(measure "$2")
        as+="$a"$'\n'
        bs+="$b"$'\n'
        ratios+=$(awk -v a="$a" -v b="$b" 'BEGIN { if (b > 0) printf "%.4f", a / b; else print 0 }')$'\n'
        ((kib > peak)) && peak=$kib
    done
    printf '%s %s %s %s\n' "$(printf '%s' "$as" | median)" "$(printf '%s' "$bs" | median)" \
        "$(printf '%s' "$ratios" | median)" "$peak"
}

mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
verdict() { awk -v v="${1:-n/a}" -v goal="$2" -v dir="$3" 'BEGIN {
    if (v == "n/a") { print "n/a"; exit }
    ok = (dir == "le") ? (v <= goal) : (v >= goal); print ok ? "met" : "NOT met" }'; }

echo "Generating fixtures in $work …"
make_flac 600 "$work/ten-minutes.flac"
make_flac 3600 "$work/sixty-minutes.flac"
make_flac 240 "$work/four-minutes.flac"
mkdir "$work/library"
for i in $(seq -w 1 20); do cp "$work/four-minutes.flac" "$work/library/track$i.flac"; done
cat "$work"/*.flac "$work"/library/*.flac >/dev/null # into the page cache: no timing pays for disk reads

width=$(nproc)
width=$((width > 4 ? width - 2 : 2)) # the scan's default width: max(2, cores − 2)

ten=$work/ten-minutes.flac
echo "Timing ($runs runs of each side, alternated) …"
read -r analyze_s decode_s analyze_ratio analyze_kib < <(paired \
    "exec '$cli' analyze '$ten'" \
    "exec ffmpeg -hide_banner -nostdin -threads 1 -i '$ten' -f null -")
read -r scan_s pdecode_s scan_ratio scan_kib < <(paired \
    "exec '$cli' scan '$work/library'" \
    "ls '$work'/library/*.flac | xargs -P $width -I{} ffmpeg -hide_banner -loglevel error -nostdin -threads 1 -i {} -f null -")
read -r sox_s _ < <(measure "exec sox '$ten' -n spectrogram -o '$work/sox.png'")
read -r long_s long_kib < <(measure "exec '$cli' analyze '$work/sixty-minutes.flac'")

# The GPU view and the launch need a display; under no display they run through xvfb-run when it exists.
display_run() {
    if [[ -n ${DISPLAY:-} ]]; then "$@"
    elif command -v xvfb-run >/dev/null; then xvfb-run -a -s "-screen 0 1600x1000x24" "$@"
    else return 1; fi
}
field() { # line key → value of key=value in that line
    tr ' ' '\n' <<<"$1" | sed -n "s/^$2=//p" | head -n 1
}

frame_ms=n/a; fade_ms=n/a
if [[ -x $build/bench/SpectrogramRendererBenchmark ]] &&
    out=$(LIBGL_ALWAYS_SOFTWARE=1 display_run "$build/bench/SpectrogramRendererBenchmark" 2>/dev/null); then
    line=$(grep '^renderer ' <<<"$out" | tail -n 1)
    frame_ms=$(field "$line" frame-ms)
    fade_ms=$(field "$line" crossfade-frame-ms)
fi
# Against the floors: "ours floor ratio" for each figure, ratios pair by pair.
hover=(n/a n/a n/a); window_fade=(n/a n/a n/a); window_fade_median=(n/a n/a n/a); launch=(n/a n/a n/a)
launch_cpu=(n/a n/a n/a)
pair_medians() { # lines "ours floor" → "medianOurs medianFloor medianRatio"
    awk '$1 != "" && $2 > 0 { print $1, $2, $1 / $2 }' | {
        local ours="" floors="" ratios=""
        while read -r a b r; do ours+="$a"$'\n'; floors+="$b"$'\n'; ratios+="$r"$'\n'; done
        printf '%s %s %s\n' "$(printf '%s' "$ours" | median)" "$(printf '%s' "$floors" | median)" \
            "$(printf '%s' "$ratios" | median | awk '{ printf "%.2f", $1 }')"
    }
}
canvas=$build/bench/CanvasInteractionBenchmark
if [[ -x $canvas ]]; then
    hovers=""; fades=""; median_fades=""
    for ((pair = 0; pair < ${GUI_PAIRS:-5}; pair++)); do
        ours=$(LIBGL_ALWAYS_SOFTWARE=1 display_run "$canvas" 2>/dev/null | grep '^canvas-interaction ' | tail -n 1) || break
        floor=$(LIBGL_ALWAYS_SOFTWARE=1 display_run "$canvas" --floor 2>/dev/null |
            grep '^canvas-interaction-floor ' | tail -n 1) || break
        hovers+="$(field "$ours" hover-cpu-ms) $(field "$floor" hover-cpu-ms)"$'\n'
        fades+="$(field "$ours" crossfade-frame-cpu-ms-max) $(field "$floor" crossfade-frame-cpu-ms-max)"$'\n'
        median_fades+="$(field "$ours" crossfade-frame-cpu-ms) $(field "$floor" crossfade-frame-cpu-ms)"$'\n'
    done
    [[ -z $hovers ]] || read -r -a hover < <(pair_medians <<<"$hovers")
    [[ -z $fades ]] || read -r -a window_fade < <(pair_medians <<<"$fades")
    [[ -z $median_fades ]] || read -r -a window_fade_median < <(pair_medians <<<"$median_fades")
fi
if [[ -x $build/tonaro && -x $build/bench/EmptyWindowLaunch && -x $root/bench/launch.sh ]] &&
    out=$(LIBGL_ALWAYS_SOFTWARE=1 LAUNCH_COMPARE_PROGRAM=$build/bench/EmptyWindowLaunch \
        display_run "$root/bench/launch.sh" "$build" "$ten" "$runs" 2>/dev/null); then
    launch=("$(field "$(grep '^launch-ms ' <<<"$out" | tail -n 1)" median)"
        "$(field "$(grep '^launch-ms-b ' <<<"$out" | tail -n 1)" median)"
        "$(field "$(grep '^launch-ratio ' <<<"$out" | tail -n 1)" median)")
    # The same launches' CPU time (the process's own, to its first frame), from the milestone table.
    launch_cpu=("$(awk '/ first frame swapped$/ { print $3; exit }' <<<"$out")"
        "$(awk '/ first frame swapped$/ { n++; if (n == 2) { print $3; exit } }' <<<"$out")"
        "$(field "$(grep '^launch-cpu-ratio ' <<<"$out" | tail -n 1)" median)")
fi
# Idle CPU with both windows open; the script makes its own display (with a window manager) when there is none.
idle_percent=n/a
if [[ -x $build/tonaro && -x $root/bench/idle.sh ]] && out=$("$root/bench/idle.sh" "$build" 2>/dev/null); then
    idle_percent=$(field "$(grep '^idle-cpu ' <<<"$out" | tail -n 1)" percent)
fi
frame_ms=${frame_ms:-n/a}; fade_ms=${fade_ms:-n/a}; idle_percent=${idle_percent:-n/a}
against_floor() { # label ours floor ratio goal note
    printf '%-34s ours %s, floor %s, ratio %s   (%sgoal ≤ %s × floor): %s\n' "$1" "${2:-n/a}" "${3:-n/a}" \
        "${4:-n/a}" "$6" "$5" "$(verdict "${4:-n/a}" "$5" le)"
}
# A session of 200 opened files and five library scans: minutes, so it runs last among the display figures.
memory_ratio=n/a; memory_max=n/a
if [[ -x $build/tonaro && -x $root/bench/memory.sh ]] &&
    out=$(LIBGL_ALWAYS_SOFTWARE=1 display_run "$root/bench/memory.sh" "$build" 2>/dev/null); then
    line=$(grep '^memory-mib ' <<<"$out" | tail -n 1)
    memory_ratio=$(field "$line" ratio)
    memory_max=$(field "$line" max)
fi
memory_ratio=${memory_ratio:-n/a}; memory_max=${memory_max:-n/a}

cat <<REPORT

Machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); scan width $width
analyze, 10-minute FLAC            ${analyze_s} s   peak $(mib "$analyze_kib") MiB
ffmpeg decode only (-threads 1)    ${decode_s} s
scan of 20 four-minute FLACs       ${scan_s} s   peak $(mib "$scan_kib") MiB
$width parallel ffmpeg decodes        ${pdecode_s} s
sox spectrogram, 10-minute FLAC    ${sox_s} s
analyze, 60-minute FLAC            ${long_s} s

analyze / ffmpeg decode            ${analyze_ratio}   (goal ≤ 1.05; moonshot ≤ 0.7): $(verdict "$analyze_ratio" 1.05 le)
scan / parallel ffmpeg decodes     ${scan_ratio}   (goal ≤ 1.15): $(verdict "$scan_ratio" 1.15 le)
GPU view frame, 1240 × 780 (ms)    ${frame_ms}   (goal ≤ 16): $(verdict "$frame_ms" 16 le)
cross-fade frame, picture (ms)     ${fade_ms}   (goal ≤ 16): $(verdict "$fade_ms" 16 le)
$(against_floor "CPU per pointer move (ms)" "${hover[@]}" 1.5 "")
$(against_floor "cross-fade frame, window CPU (ms)" "${window_fade[@]}" 1.5 "worst frame; ")
  its median frame (ms)            ours ${window_fade_median[0]}, floor ${window_fade_median[1]}, ratio ${window_fade_median[2]}
$(against_floor "launch to first frame (ms)" "${launch[@]}" 1.3 "")
  its CPU time (ms)                ours ${launch_cpu[0]}, floor ${launch_cpu[1]}, ratio ${launch_cpu[2]}
idle CPU, both windows (% core)    ${idle_percent}   (20 s, 10 s after input; goal ≤ 1): $(verdict "$idle_percent" 1 le)
60-minute peak memory (MiB)        $(mib "$long_kib")   (goal ≤ 64): $(verdict "$(mib "$long_kib")" 64 le)
session memory, last / after 20    ${memory_ratio}   (200 opens, 5 scans; goal ≤ 1.2): $(verdict "$memory_ratio" 1.2 le)
session memory, highest (MiB)      ${memory_max}   (goal < 300): $(verdict "$memory_max" 299.9 le)
REPORT
