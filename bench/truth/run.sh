#!/usr/bin/env bash
# How true the verdicts are on music-like audio. Writes five short pieces as MIDI (piano, string quartet, rock band,
# quiet folk with a voice-like lead, bright electronic), renders them with a General MIDI soundfont and derives a
# labelled corpus from them (genuine files with hard cases, lossless files made from lossy sources, upsampled,
# padded and mixed files, honest and re-encoded lossy files; the table of classes is in truth.py). Runs
# tonaro-cli analyze at the viewer's and at the library's settings and prints, per setting, a confusion table
# (class × verdict category) with the false-positive rate on genuine files, the share of lossy-sourced files
# flagged and the share of files given a right category.
# Usage: bench/truth/run.sh [BUILD_DIR]   (TRUTH_SECONDS=20 length of each piece, TRUTH_JOBS=2 parallel jobs,
#        TRUTH_CACHE=~/.cache/tonaro-truth where the corpus is kept between runs; TRUTH_DETAILS=1 also lists
#        every wrongly judged file with its evidence). Installs what is missing with apt-get (Debian 12).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cli=$build/tonaro-cli
[[ -x $cli ]] || { echo "tonaro-cli not found in $build (build the tonaro-cli target first)" >&2; exit 1; }
cache=${TRUTH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tonaro-truth}

# Tools, each with the Debian package that brings it.
missing=()
for pair in fluidsynth:fluidsynth lame:lame opusenc:opus-tools oggenc:vorbis-tools ffmpeg:ffmpeg sox:sox \
    twolame:twolame python3:python3; do
    command -v "${pair%%:*}" >/dev/null || missing+=("${pair#*:}")
done
# A soundfont of plain PCM samples: one whose samples are stored compressed (.sf3) carries their codec's
# low-pass into every "genuine" file.
soundfont=""
for candidate in /usr/share/sounds/sf2/FluidR3_GM.sf2 /usr/share/sounds/sf2/MuseScore_General.sf2; do
    [[ -f $candidate ]] && { soundfont=$candidate; break; }
done
[[ -n $soundfont ]] || missing+=(fluid-soundfont-gm)
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}" >&2
    sudo=""
    ((EUID == 0)) || sudo=sudo
    $sudo apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null ||
        { $sudo apt-get update >/dev/null && $sudo apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null; }
    [[ -n $soundfont ]] || soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
fi
export TRUTH_SOUNDFONT=$soundfont

mkdir -p "$cache"
python3 "$here/truth.py" generate "$cache" "$soundfont"
results=$(mktemp "$cache/results-XXXXXX.jsonl")
python3 "$here/truth.py" analyse "$cache" "$cli" "$results"
python3 "$here/truth.py" score "$results"
if [[ ${TRUTH_DETAILS:-0} == 1 ]]; then
    for setting in viewer library; do
        echo
        echo "### wrongly judged files, $setting settings"
        python3 "$here/truth.py" details "$results" "$setting"
    done
fi
echo
echo "per-file results: $results"
