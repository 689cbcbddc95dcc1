#!/usr/bin/env bash
# Checks the Debian package that `make package` left in BUILD_DIR.
#   Always: the desktop file and the metainfo pass their validators; the package holds the programs and every
#   desktop-integration file; its dependencies were computed and all come from Debian.
#   As root: installs it with apt-get, runs the installed tonaro-cli from PATH on a generated FLAC, checks what was
#   installed, opens the FLAC through the desktop file (gio open, and gio launch with awkward names) on a virtual
#   display, removes the package and checks that nothing of it is left in /usr.
# Usage: packaging/check-package.sh BUILD_DIR
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?Uso: check-package.sh BUILD_DIR}" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/tonaro_${version}_$(dpkg --print-architecture).deb
work=$(mktemp -d)
installed_by_us=false

step() { printf '\n== %s\n' "$*"; }
fail() {
    echo "FALLO: $*" >&2
    exit 1
}
cleanup() {
    if $installed_by_us; then
        apt-get remove -y -qq tonaro >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

[[ -f $deb ]] || fail "no existe $deb (make package)"

step "desktop-file-validate"
desktop-file-validate "$here/org.tonaro.Tonaro.desktop"

step "appstreamcli validate --no-net"
appstreamcli validate --no-net "$here/org.tonaro.Tonaro.metainfo.xml"

step "Paquete $(basename "$deb"): $(du -k "$deb" | cut -f1) KiB, instalado $(dpkg-deb --field "$deb" Installed-Size) KiB"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends
step "Contenido"
dpkg-deb --contents "$deb"

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|')
expected=(
    /usr/bin/tonaro
    /usr/bin/tonaro-cli
    /usr/share/applications/org.tonaro.Tonaro.desktop
    /usr/share/dbus-1/services/org.tonaro.Tonaro.service
    /usr/share/metainfo/org.tonaro.Tonaro.metainfo.xml
    /usr/share/icons/hicolor/scalable/apps/org.tonaro.Tonaro.svg
    /usr/share/man/man1/tonaro.1.gz
    /usr/share/man/man1/tonaro-cli.1.gz
    /usr/share/bash-completion/completions/tonaro-cli
    /usr/share/doc/tonaro/copyright
)
for size in 16 22 24 32 48 64 128 256 512; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/org.tonaro.Tonaro.png")
done
for path in "${expected[@]}"; do
    grep -qx "$path" <<<"$contents" || fail "falta $path en el paquete"
done
unexpected=$(grep -v -e '/$' -e '^/usr/bin/' -e '^/usr/share/' <<<"$contents" || true)
[[ -z $unexpected ]] || fail "archivos fuera de /usr/bin y /usr/share: $unexpected"

# The libraries come from dpkg-shlibdeps (Qt, FFmpeg, …), the QML modules from the import scan.
depends=$(dpkg-deb --field "$deb" Depends)
for needed in libc6 libqt6core6 libqt6quick6 libavcodec59 libsndfile1 libfftw3-single3 qml6-module-qtquick \
    qml6-module-qtquick-controls libqt6svg6; do
    grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends no nombra $needed: $depends"
done

# On an empty package database apt resolves everything the package needs: every one must come from Debian.
step "Lo que apt instalaría en una Debian sin nada instalado"
: >"$work/empty-status"
apt-get install --simulate -o Dir::State::status="$work/empty-status" "$deb" >"$work/simulation" 2>&1 ||
    { cat "$work/simulation"; fail "apt no resuelve las dependencias"; }
grep '^Inst ' "$work/simulation" >"$work/pulled" || true
foreign=$(grep -v -e '^Inst tonaro ' -e 'Debian' -e 'Debian-Security' "$work/pulled" || true)
[[ -z $foreign ]] || fail "paquetes que no vienen de Debian: $foreign"
echo "$(wc -l <"$work/pulled") paquetes, todos de Debian"

if [[ $(id -u) -ne 0 ]]; then
    step "Sin root: no se instala el paquete"
    exit 0
fi
if dpkg-query -W -f='${Status}' tonaro 2>/dev/null | grep -q "install ok installed"; then
    fail "tonaro ya está instalado; quítelo (apt-get remove tonaro) antes de probar el paquete"
fi

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$work/"
started=$(date +%s.%N)
installed_by_us=true
(cd "$work" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "./$(basename "$deb")")
echo "Instalado en $(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"
dpkg -L tonaro >"$work/installed-files"

step "Programas en PATH"
[[ $(command -v tonaro) == /usr/bin/tonaro ]] || fail "tonaro no está en PATH"
[[ $(command -v tonaro-cli) == /usr/bin/tonaro-cli ]] || fail "tonaro-cli no está en PATH"
[[ $(cd "$work" && tonaro-cli --version) == "tonaro-cli $version" ]] || fail "tonaro-cli --version"
ffmpeg -loglevel error -f lavfi -i "sine=frequency=1000:sample_rate=44100:duration=2" -ac 2 -c:a flac \
    "$work/2ch-44100Hz-16bit tono.flac"
(cd "$work" && tonaro-cli analyze "2ch-44100Hz-16bit tono.flac") | tee "$work/analysis"
grep -q '^Veredicto: ' "$work/analysis" || fail "tonaro-cli analyze no dio un veredicto"

step "Archivos de escritorio, manual y completado"
for path in "${expected[@]}"; do
    [[ -f $path ]] || fail "no se instaló $path"
done
grep -q 'org.tonaro.Tonaro.desktop' /usr/share/applications/mimeinfo.cache 2>/dev/null ||
    echo "(mimeinfo.cache sin regenerar: desktop-file-utils no está instalado)"
if command -v man >/dev/null; then
    [[ $(man -w tonaro-cli) == /usr/share/man/man1/tonaro-cli.1.gz ]] || fail "man no encuentra tonaro-cli"
    MANWIDTH=80 man tonaro-cli 2>&1 >/dev/null | grep . && fail "man avisa de errores en la página"
    MANWIDTH=80 man tonaro 2>&1 >/dev/null | grep . && fail "man avisa de errores en la página de tonaro"
fi
if [[ -f /usr/share/bash-completion/bash_completion ]]; then
    completion=$(bash -c 'source /usr/share/bash-completion/bash_completion
        __load_completion tonaro-cli
        COMP_LINE="tonaro-cli analyze --window b"; COMP_POINT=${#COMP_LINE}
        COMP_WORDS=(tonaro-cli analyze --window b); COMP_CWORD=3
        _tonaro_cli tonaro-cli b --window; echo "${COMPREPLY[*]}"')
    [[ $completion == blackmanHarris ]] || fail "el completado de --window dio «$completion»"
fi

step "Apertura desde el escritorio (xdg-mime, gio open, gio launch)"
xvfb-run -a -s "-screen 0 1600x1000x24" "$here/check-desktop-launch.sh" "$work"

step "apt-get remove tonaro"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tonaro
installed_by_us=false
while read -r path; do
    [[ -d $path ]] && continue
    [[ ! -e $path ]] || fail "queda $path"
done <"$work/installed-files"
left=$(find /usr -iname '*tonaro*' 2>/dev/null || true)
[[ -z $left ]] || fail "quedan en /usr: $left"
if grep -rqs 'org.tonaro.Tonaro' /usr/share/applications/mimeinfo.cache; then
    fail "mimeinfo.cache todavía nombra org.tonaro.Tonaro"
fi
echo "No queda nada de tonaro en /usr"
