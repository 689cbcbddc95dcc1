#!/usr/bin/env bash
# Opens files through the installed desktop file, as a file browser does: xdg-mime makes tonaro the default for
# audio/flac and gio open opens a FLAC whose name is not UTF-8, which the session bus hands to the tonaro it starts
# from the installed service file (DBusActivatable); a later launch hands a file to that running tonaro over the
# bus and ends. gio launch, which runs the Exec line, must start tonaro with exactly the paths it was given:
# several files, names with spaces and bytes that are not UTF-8, a folder and a file:// URI. Run by check-package.sh
# on a virtual display (xvfb-run), after the package is installed.
# Usage: check-desktop-launch.sh WORK_DIR   (WORK_DIR holds "2ch-44100Hz-16bit tono.flac")
set -euo pipefail

work=$1
desktop=/usr/share/applications/org.tonaro.Tonaro.desktop
flac="$work/2ch-44100Hz-16bit tono.flac"

fail() {
    echo "FALLO: $*" >&2
    exit 1
}

bus_pid=
stop_bus() {
    if [[ -n $bus_pid ]]; then
        kill "$bus_pid"
        wait "$bus_pid" 2>/dev/null || true
        bus_pid=
    fi
}
trap stop_bus EXIT

# Each launch gets its own XDG folders and its own session bus, started with them (the programs the bus starts
# get its environment; their standard error goes to $session/bus.log): the program is single-instance per bus,
# and a second one would hand its files to the first and leave.
fresh_session() {
    stop_bus
    session=$(mktemp -d "$work/session.XXXX")
    mkdir -p -m 0700 "$session/runtime"
    export XDG_RUNTIME_DIR=$session/runtime XDG_CONFIG_HOME=$session/config XDG_DATA_HOME=$session/data
    export XDG_CACHE_HOME=$session/cache
    dbus-daemon --session --nofork --print-address=3 3>"$session/bus-address" 2>"$session/bus.log" &
    bus_pid=$!
    local attempt
    for attempt in $(seq 100); do
        [[ -s $session/bus-address ]] && break
        sleep 0.05
    done
    [[ -s $session/bus-address ]] || fail "el bus de sesión no arrancó: $(cat "$session/bus.log")"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$session/bus-address")
    export DBUS_SESSION_BUS_ADDRESS
}

# The process ids of the installed tonaro (other builds of it may run on the machine).
installed_tonaro_pids() {
    local pid
    for pid in $(pgrep -x tonaro || true); do
        [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == /usr/bin/tonaro ]] && echo "$pid"
    done
    return 0
}

# Waits until the running tonaro has analysed a file whose name holds `part`: it heads the recent files it keeps
# in its data folder.
wait_for_recent() {
    local part=$1 attempt
    for attempt in $(seq 200); do
        grep -qF -- "$part" "$XDG_DATA_HOME/recently-used.xbel" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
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
        for pid in $(installed_tonaro_pids); do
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

odd=$work/$'nombre \xff\xfe latin1 \xe9.flac'
cp "$flac" "$odd"
mkdir -p "$work/una carpeta"

fresh_session
xdg-mime default org.tonaro.Tonaro.desktop audio/flac
[[ $(xdg-mime query filetype "$flac") == audio/flac ]] || fail "el FLAC no se reconoce como audio/flac"
[[ $(xdg-mime query default audio/flac) == org.tonaro.Tonaro.desktop ]] || fail "xdg-mime no devuelve Tonaro"
[[ $(gio mime audio/flac | head -n 1) == *org.tonaro.Tonaro.desktop* ]] || fail "gio no ve a Tonaro como predeterminado"
# The desktop file is DBusActivatable: the bus starts tonaro without arguments, then calls Open with the file's URI.
gio open "$odd" 2>"$session/gio.log" || fail "gio open: $(cat "$session/gio.log")"
pid=$(wait_for_tonaro) || fail "gio open no hizo que el bus arrancara tonaro: $(cat "$session/bus.log")"
wait_for_recent "latin1" || fail "tonaro no analizó el FLAC que le pasó el bus: $(cat "$session/bus.log")"
echo "bien: gio open abre con Tonaro, por el bus de sesión, un FLAC cuyo nombre no es UTF-8"

# A later launch (the Exec line) hands its file to the running tonaro over the bus and ends.
gio launch "$desktop" "$flac" 2>"$session/gio.log" || fail "gio launch: $(cat "$session/gio.log")"
wait_for_recent "tono.flac" || fail "el tonaro abierto no recibió el FLAC: $(cat "$session/bus.log")"
for attempt in $(seq 100); do
    [[ $(installed_tonaro_pids) == "$pid" ]] && break
    sleep 0.05
done
[[ $(installed_tonaro_pids) == "$pid" ]] || fail "el segundo tonaro no terminó: $(installed_tonaro_pids)"
echo "bien: un segundo arranque entrega su archivo al tonaro abierto"
stop_tonaro "$pid"

launch_routes "varios archivos, espacios y bytes que no son UTF-8" "$flac" "$odd" -- "$flac" "$odd"
launch_routes "una carpeta" "$work/una carpeta" -- "$work/una carpeta"
launch_routes "un URI file://" "file://${flac// /%20}" -- "$flac"
