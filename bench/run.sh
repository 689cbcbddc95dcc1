#!/usr/bin/env bash
# Times the analysis against plain decoding and another spectrogram tool, the batch scan at one job and at the
# default width, and the peak memory of a long analysis. Usage: bench/run.sh [BUILD_DIR] (default: build).
# Needs ffmpeg, sox and /usr/bin/time. Fixtures go to a temporary folder that is removed at the end.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cli=$build/tonaro-cli
[[ -x $cli ]] || { echo "tonaro-cli not found in $build (build the tonaro-cli target first)" >&2; exit 1; }
for tool in ffmpeg sox /usr/bin/time; do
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

# Runs a command under /usr/bin/time -v; prints "seconds peakKiB".
measure() {
    local report=$work/time.txt
    /usr/bin/time -v -o "$report" "$@" >/dev/null 2>"$work/stderr.txt" || {
        echo "failed: $*" >&2
        cat "$work/stderr.txt" >&2
        exit 1
    }
    awk -F': ' '
        /Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i] }
        /Maximum resident set size/ { kib = $2 }
        END { printf "%.2f %d\n", s, kib }' "$report"
}

echo "Generating fixtures in $work …"
make_flac 600 "$work/ten-minutes.flac"
make_flac 3600 "$work/sixty-minutes.flac"
mkdir "$work/library"
for i in $(seq -w 1 20); do cp "$work/ten-minutes.flac" "$work/library/track$i.flac"; done
cat "$work"/library/*.flac >/dev/null # into the page cache, so the first timing pays no extra disk reads

read -r analyze_s analyze_kib < <(measure "$cli" analyze "$work/ten-minutes.flac")
read -r decode_s _ < <(measure ffmpeg -hide_banner -nostdin -threads 1 -i "$work/ten-minutes.flac" -f null -)
read -r sox_s _ < <(measure sox "$work/ten-minutes.flac" -n spectrogram -o "$work/sox.png")
read -r scan1_s scan1_kib < <(measure "$cli" scan --jobs 1 "$work/library")
read -r scan_s scan_kib < <(measure "$cli" scan "$work/library")
read -r long_s long_kib < <(measure "$cli" analyze "$work/sixty-minutes.flac")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

cat <<REPORT

Machine: $(nproc) cores; default scan width $(( $(nproc) > 4 ? $(nproc) - 2 : 2 ))
analyze, 10-minute FLAC          ${analyze_s} s   peak $(mib "$analyze_kib") MiB
ffmpeg decode only (-threads 1)  ${decode_s} s
sox spectrogram                  ${sox_s} s
scan 20 files, --jobs 1          ${scan1_s} s   peak $(mib "$scan1_kib") MiB
scan 20 files, default width     ${scan_s} s   peak $(mib "$scan_kib") MiB
analyze, 60-minute FLAC          ${long_s} s   peak $(mib "$long_kib") MiB

analyze / decode       $(ratio "$analyze_s" "$decode_s")   (target ≤ 1.3)
scan speed-up          $(ratio "$scan1_s" "$scan_s")   (target ≥ 1.7 on 2 cores)
60-minute peak memory  $(mib "$long_kib") MiB   (target < 120 MB)
REPORT
