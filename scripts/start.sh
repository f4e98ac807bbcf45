#!/usr/bin/env bash
# Installs what is missing, builds tarvex and starts it under Wine. With a display the window
# opens there (settings are kept in ~/.local/share/tarvex/wine); without one, tarvex starts on
# a virtual display and a screenshot of its main window is saved and its path printed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/packages.sh
TESTS=OFF I686=OFF bash scripts/build.sh
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    export WINEPREFIX=${WINEPREFIX:-$HOME/.local/share/tarvex/wine}
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    mkdir -p "$WINEPREFIX"
    exec wine build/dist/tarvex.exe "$@"
fi
TARVEX_ARGS="$*" bash scripts/screenshot.sh "$(pwd)/build/screenshot.png"
