#!/usr/bin/env bash
# Times "tonaro-cli compare A B" against analysing both files with "tonaro-cli analyze" one after the other,
# for a 10-minute FLAC and its 128 kbit/s MP3 (goal: compare ≤ 1.5 × the two analyses). Each side is timed
# ROUNDS times, alternating, and the best of each is kept, so that other load on the machine weighs less.
# Usage: bench/compare.sh [BUILD_DIR] [MINUTES] [ROUNDS]. Needs ffmpeg with libmp3lame; ~150 MB free in /tmp.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
minutes=${2:-10}
rounds=${3:-3}
cli=$build/tonaro-cli
[[ -x $cli ]] || { echo "tonaro-cli not found in $build (build it first)" >&2; exit 1; }

work=$(mktemp -d /tmp/tonaro-compare-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

# Noise under a slow swell, as music rises and falls, stereo at 44.1 kHz.
seconds=$((minutes * 60))
ffmpeg -hide_banner -loglevel error -nostdin -f lavfi \
    -i "aevalsrc=exprs='(random(0)*2-1)*0.4*(0.55+0.45*sin(2*PI*0.9*t)*sin(2*PI*0.23*t+1))':s=44100:d=$seconds" \
    -ac 2 -c:a flac -sample_fmt s16 "$work/a.flac"
ffmpeg -hide_banner -loglevel error -nostdin -i "$work/a.flac" -c:a libmp3lame -b:a 128k "$work/b.mp3"
cat "$work/a.flac" "$work/b.mp3" >/dev/null # into the page cache

now() { date +%s.%N; }
best_compare=
best_analyze=
for ((round = 1; round <= rounds; ++round)); do
    start=$(now)
    "$cli" analyze "$work/a.flac" >/dev/null
    "$cli" analyze "$work/b.mp3" >/dev/null
    analyze=$(echo "$(now) - $start" | bc -l)
    start=$(now)
    "$cli" compare "$work/a.flac" "$work/b.mp3" >"$work/compare.txt"
    compare=$(echo "$(now) - $start" | bc -l)
    printf 'round %d: analyze A + analyze B %.2f s, compare %.2f s\n' "$round" "$analyze" "$compare"
    if [[ -z $best_analyze ]] || (($(echo "$analyze < $best_analyze" | bc -l))); then best_analyze=$analyze; fi
    if [[ -z $best_compare ]] || (($(echo "$compare < $best_compare" | bc -l))); then best_compare=$compare; fi
done
grep -E "^(Alineación|Desfase|  )" "$work/compare.txt"
printf 'best: analyze A + analyze B %.2f s, compare %.2f s, ratio %.2f (goal ≤ 1.50)\n' \
    "$best_analyze" "$best_compare" "$(echo "$best_compare / $best_analyze" | bc -l)"
