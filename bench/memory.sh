#!/usr/bin/env bash
# Memory over a long session: starts BUILD/tonaro under the current display with folders of its own, opens
# COUNT generated audio files one after another (each handed to the running program by a second
# `tonaro FILE`, the next one only once its verdict is in the log), then runs SCANS library scans of the folder
# holding them (`tonaro FOLDER`). Every file opened and every file a scan reaches counts as a step; after every
# 20 steps it prints the program's resident memory (VmRSS, and RssAnon, the part the program allocated itself)
# from /proc/PID/status. The last line compares the last reading with the reading after the first 20 steps:
# "memory-mib first=… last=… max=… ratio=…" (goal: ratio ≤ 1.2 and every reading under 300 MiB).
# Usage: bench/memory.sh [BUILD_DIR] [COUNT] [SCANS] (defaults: build, 200, 5). Needs ffmpeg and a display
# (run it under xvfb-run -a -s "-screen 0 1600x1000x24" when there is none; LIBGL_ALWAYS_SOFTWARE=1 as for
# the other GPU figures). MEMORY_FIXTURES=FOLDER keeps the generated files there and reuses them next time.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
count=${2:-200}
scans=${3:-5}
program=$build/tonaro
[[ -x $program ]] || { echo "tonaro not found in $build (build the tonaro target first)" >&2; exit 1; }
[[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]] || { echo "no display: run under xvfb-run" >&2; exit 1; }
# A bus of its own: the files are handed over on the session bus, so without one each `tonaro FILE` would open a
# window of its own and never return; and with the user's bus they would go to a Tonaro the user has open.
if [[ -z ${TONARO_MEMORY_OWN_BUS:-} ]] && command -v dbus-run-session >/dev/null; then
    exec env TONARO_MEMORY_OWN_BUS=1 dbus-run-session -- "$0" "$build" "$count" "$scans"
fi
command -v ffmpeg >/dev/null || { echo "missing: ffmpeg" >&2; exit 1; }
if [[ -w /run/systemd/journal/socket ]]; then
    # The program logs to the journal when there is one; this script reads its lines on standard error.
    echo "the journal is running: the program's log lines would go there, not to standard error" >&2
    exit 1
fi

work=$(mktemp -d /tmp/tonaro-memory-XXXXXX)
pid=
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fixtures=${MEMORY_FIXTURES:-$work/library}
mkdir -p "$fixtures"

# File `index` of the library: formats, sample rates, channel counts, lengths and contents taken in turn, so
# that consecutive files differ in everything a decoder, the analysis or the picture depends on.
make_fixture() { # index
    local i=$1
    local formats=(flac wav mp3 ogg opus m4a wv flac24 aiff alac)
    local rates=(44100 48000 22050 96000 32000 88200)
    local format=${formats[i % ${#formats[@]}]}
    local rate=${rates[i % ${#rates[@]}]}
    local seconds=$((2 + i % 7)) channels=$((1 + (i % 3 > 0)))
    local source
    case $((i % 4)) in
    0) source="anoisesrc=d=$seconds:c=pink:r=$rate:a=0.3" ;;
    1) source="sine=f=$((200 + 37 * i)):d=$seconds:r=$rate" ;;
    2) source="anoisesrc=d=$seconds:c=white:r=$rate:a=0.2,lowpass=f=$((4000 + 53 * i % 12000))" ;;
    3) source="aevalsrc=sin(2*PI*(100+400*t)*t)*0.5:d=$seconds:s=$rate" ;;
    esac
    local codec name
    case $format in
    flac) codec=(-c:a flac -sample_fmt s16) ;;
    flac24) codec=(-c:a flac -sample_fmt s32 -bits_per_raw_sample 24); format=flac ;;
    wav) codec=(-c:a pcm_s16le) ;;
    aiff) codec=(-c:a pcm_s16be) ;;
    mp3) codec=(-c:a libmp3lame -b:a 192k); rate=$((rate > 48000 ? 44100 : rate)) ;;
    ogg) codec=(-c:a libvorbis -q:a 4) ;;
    opus) codec=(-c:a libopus -b:a 96k); rate=48000 ;;
    m4a) codec=(-c:a aac -b:a 160k); rate=$((rate > 48000 ? 48000 : rate)) ;;
    alac) codec=(-c:a alac); format=m4a ;;
    wv) codec=(-c:a wavpack) ;;
    esac
    name=$(printf '%03d-%s' "$i" "${formats[i % ${#formats[@]}]}")
    ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "$source" -ac "$channels" -ar "$rate" \
        "${codec[@]}" "$fixtures/$name.$format"
}

existing=$(find "$fixtures" -maxdepth 1 -type f | wc -l)
if ((existing != count)); then
    echo "Generating $count files in $fixtures …" >&2
    find "$fixtures" -maxdepth 1 -type f -delete
    for ((i = 0; i < count; ++i)); do make_fixture "$i"; done
fi
mapfile -t files < <(find "$fixtures" -maxdepth 1 -type f | sort)
cat "${files[@]}" >/dev/null # into the page cache

home=$work/home
mkdir -p "$home/runtime" "$home/config" "$home/data"
chmod 0700 "$home/runtime"
log=$work/tonaro.log
environment=(XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
    TONARO_DEBUG=1 TONARO_STARTUP_TRACE=1)
# Hands `path` to the running program by a second launch; a hand-over refused on a busy machine is retried.
hand_over() { # path
    local attempt
    for attempt in 1 2 3; do
        # A launch that does not return within its time opened a window of its own instead of handing over.
        timeout 30 env "${environment[@]}" "$program" "$1" >/dev/null 2>>"$work/client.log" && return 0
        sleep 1
    done
    echo "could not hand $1 over" >&2
    tail -n 20 "$work/client.log" >&2
    exit 1
}

# How often `pattern` occurs in the log. Occurrences rather than lines: a line that another thread printed
# while a decoder's standard error was being caught comes back joined to another.
occurrences() { # pattern
    { grep -o -- "$1" "$log" 2>/dev/null || true; } | wc -l
}

# Waits until `pattern` occurred at least `wanted` times, or `other` at least `otherWanted` times when given;
# fails after `seconds`.
wait_for() { # pattern wanted seconds [other otherWanted]
    local waited=0
    until (($(occurrences "$1") >= $2)) || { (($# > 3)) && (($(occurrences "$4") >= $5)); }; do
        kill -0 "$pid" 2>/dev/null || { echo "tonaro ended" >&2; tail -n 20 "$log" >&2; exit 1; }
        sleep 0.02
        waited=$((waited + 1))
        if ((waited > $3 * 50)); then
            echo "waited $3 s for $2 × \"$1\"" >&2
            tail -n 20 "$log" >&2
            exit 1
        fi
    done
}

readings=()
step=0
reading() { # label
    local rss anon
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    anon=$(awk '/^RssAnon:/ { print $2 }' "/proc/$pid/status")
    readings+=("$rss")
    awk -v step="$step" -v rss="$rss" -v anon="$anon" -v label="$1" \
        'BEGIN { printf "step %4d  rss %6.1f MiB  anon %6.1f MiB  %s\n", step, rss / 1024, anon / 1024, label }'
}

started=$SECONDS
: >"$log"
env "${environment[@]}" "$program" >/dev/null 2>"$log" &
pid=$!
wait_for "first frame swapped" 1 30
sleep 1
reading "started, no file"

verdicts="Veredicto de \|Falló el análisis:"
for ((i = 0; i < ${#files[@]}; ++i)); do
    hand_over "${files[i]}"
    wait_for "$verdicts" $((i + 1)) 60
    step=$((step + 1))
    if ((step % 20 == 0)); then reading "$step files opened"; fi
done

opened="Archivo abierto con"
scanned="Biblioteca: [0-9]* archivos analizados en [^ ]* s"
for ((scan = 1; scan <= scans; ++scan)); do
    before=$(occurrences "$opened")
    first_step=$step
    hand_over "$fixtures"
    # A file counts once the scan opened the one after it (at most the scan's width are open at once).
    for ((n = 20; n < ${#files[@]}; n += 20)); do
        wait_for "$opened" $((before + n + 1)) 120 "$scanned" "$scan"
        (($(occurrences "$scanned") >= scan)) && break
        step=$((first_step + n))
        reading "scan $scan, file $((n + 1)) opened"
    done
    wait_for "$scanned" "$scan" 300
    step=$((first_step + ${#files[@]}))
    reading "scan $scan finished in $(grep -o -- "$scanned" "$log" | tail -n 1 | sed 's/.* analizados en //')"
done
sleep 2
reading "2 s later"

first=${readings[1]}
last=${readings[-1]}
max=$(printf '%s\n' "${readings[@]}" | sort -n | tail -n 1)
awk -v f="$first" -v l="$last" -v m="$max" 'BEGIN {
    ratio = l / f
    printf "memory-mib first=%.1f last=%.1f max=%.1f ratio=%.3f (goal: ratio <= 1.2, max < 300 MiB): %s\n",
        f / 1024, l / 1024, m / 1024, ratio, (ratio <= 1.2 && m < 300 * 1024) ? "met" : "NOT met"
}'
echo "$((SECONDS - started)) s; load average $(cut -d' ' -f1-3 /proc/loadavg)"
