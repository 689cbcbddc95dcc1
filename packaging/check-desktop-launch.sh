#!/usr/bin/env bash
# Opens files through the installed desktop file, as a file browser does, and checks that the installed tonaro
# starts with exactly the paths it was given: xdg-mime makes it the default for audio/flac and gio open opens a
# FLAC; gio launch hands it several files, names with spaces and bytes that are not UTF-8, a folder and a file://
# URI. Run by check-package.sh on a virtual display (xvfb-run), after the package is installed.
# Usage: check-desktop-launch.sh WORK_DIR   (WORK_DIR holds "2ch-44100Hz-16bit tono.flac")
set -euo pipefail

work=$1
desktop=/usr/share/applications/org.tonaro.Tonaro.desktop
flac="$work/2ch-44100Hz-16bit tono.flac"

fail() {
    echo "FALLO: $*" >&2
    exit 1
}

# Each launch gets its own XDG folders: the program is single-instance, and a second one would hand its files
# to the first and leave.
fresh_session() {
    session=$(mktemp -d "$work/session.XXXX")
    mkdir -p -m 0700 "$session/runtime"
    export XDG_RUNTIME_DIR=$session/runtime XDG_CONFIG_HOME=$session/config XDG_DATA_HOME=$session/data
    export XDG_CACHE_HOME=$session/cache
}

# same_arguments N A1…AN B…: whether the list B is exactly A1…AN, byte for byte.
same_arguments() {
    local count=$1
    shift
    (($# == 2 * count)) || return 1
    local -a first=("${@:1:count}") second=("${@:count+1}")
    local index
    for ((index = 0; index < count; index++)); do
        [[ ${first[index]} == "${second[index]}" ]] || return 1
    done
}

# Waits for the installed tonaro started with exactly the given arguments; prints its process id.
wait_for_tonaro() {
    local -a expected=("$@") arguments
    local attempt pid
    for attempt in $(seq 200); do
        for pid in $(pgrep -x tonaro || true); do
            [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == /usr/bin/tonaro ]] || continue
            mapfile -d '' arguments <"/proc/$pid/cmdline" 2>/dev/null || continue
            if same_arguments "${#expected[@]}" "${expected[@]}" "${arguments[@]:1}"; then
                echo "$pid"
                return 0
            fi
        done
        sleep 0.05
    done
    return 1
}

stop_tonaro() {
    local pid=$1
    kill "$pid"
    while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
}

# Launches through the desktop file and checks the arguments the program receives.
launch_routes() {
    local what=$1
    shift
    local -a given=() expected=()
    while (($#)); do
        [[ $1 == -- ]] && {
            shift
            break
        }
        given+=("$1")
        shift
    done
    expected=("$@")
    fresh_session
    gio launch "$desktop" "${given[@]}" 2>"$session/gio.log" || fail "$what: gio launch: $(cat "$session/gio.log")"
    local pid
    pid=$(wait_for_tonaro "${expected[@]}") ||
        fail "$what: tonaro no arrancó con $(printf '«%q» ' "${expected[@]}")"
    echo "bien: $what"
    stop_tonaro "$pid"
}

fresh_session
xdg-mime default org.tonaro.Tonaro.desktop audio/flac
[[ $(xdg-mime query filetype "$flac") == audio/flac ]] || fail "el FLAC no se reconoce como audio/flac"
[[ $(xdg-mime query default audio/flac) == org.tonaro.Tonaro.desktop ]] || fail "xdg-mime no devuelve Tonaro"
[[ $(gio mime audio/flac | head -n 1) == *org.tonaro.Tonaro.desktop* ]] || fail "gio no ve a Tonaro como predeterminado"
gio open "$flac" 2>"$session/tonaro.log"
pid=$(wait_for_tonaro "$flac") || fail "gio open no arrancó tonaro con el FLAC"
# Without a journal the log goes to standard error, inherited from gio: the file was analysed.
if [[ ! -S /run/systemd/journal/socket ]]; then
    for attempt in $(seq 100); do
        grep -q "Análisis de 2ch-44100Hz-16bit tono.flac" "$session/tonaro.log" && break
        sleep 0.1
    done
    grep -q "Análisis de 2ch-44100Hz-16bit tono.flac" "$session/tonaro.log" ||
        fail "tonaro no analizó el FLAC: $(cat "$session/tonaro.log")"
fi
echo "bien: gio open abre el FLAC con Tonaro"
stop_tonaro "$pid"

odd=$work/$'nombre \xff\xfe latin1 \xe9.flac'
cp "$flac" "$odd"
mkdir -p "$work/una carpeta"
launch_routes "varios archivos, espacios y bytes que no son UTF-8" "$flac" "$odd" -- "$flac" "$odd"
launch_routes "una carpeta" "$work/una carpeta" -- "$work/una carpeta"
launch_routes "un URI file://" "file://${flac// /%20}" -- "$flac"
