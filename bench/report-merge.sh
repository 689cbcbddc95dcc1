#!/usr/bin/env bash
# Times "tonaro-cli report" merging synthetic shard outputs: 1 000 000 rows in 100 files by default, and
# prints the wall time and peak memory (target: under a minute and 500 MB).
# Usage: bench/report-merge.sh [BUILD_DIR] [ROWS] [SHARDS]. Needs /usr/bin/time; ~1 GB free in /tmp.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
# The benchmarks are not part of the default build: build them (and whatever they need) first.
cmake --build "$build" --target bench tonaro tonaro-cli >/dev/null
rows=${2:-1000000}
shards=${3:-100}
for program in tonaro-cli bench/ReportMergeBenchmark; do
    [[ -x $build/$program ]] || { echo "$program not found in $build (build it first)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/tonaro-merge-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

"$build/bench/ReportMergeBenchmark" "$work/shards" "$rows" "$shards"
du -sh "$work/shards"
cat "$work"/shards/*.jsonl >/dev/null # into the page cache
status=0
/usr/bin/time -v -o "$work/time.txt" "$build/tonaro-cli" report --csv "$work/report.csv" "$work"/shards/*.jsonl \
    2>"$work/stderr.txt" || status=$?
cat "$work/stderr.txt"
echo "exit status $status; $(($(wc -l <"$work/report.csv") - 1)) rows in the report"
grep -E "Elapsed \(wall clock\)|Maximum resident set size|User time|System time" "$work/time.txt"
