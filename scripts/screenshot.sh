#!/usr/bin/env bash
# Starts tarvex on a virtual display, waits for its main window and saves a picture of the
# screen. Extra steps can drive it before the picture, e.g.
#   scripts/screenshot.sh out.png -- command UVTarvexFrame 40002
# (each step after "--" is one ui_driver call; steps are separated by "--"). SCREENSHOT_SETUP
# (a command) runs in the fresh prefix before tarvex starts.
# Expects a built tree (scripts/build.sh); prints the picture's path.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-$(pwd)/build/screenshot.png}
shift || true
[ "${1:-}" = "--" ] && shift
root=$(pwd)
. scripts/wine-env.sh

display=:$((90 + RANDOM % 100))
screen=1024x768
[ -n "${TARVEX_DPI:-}" ] && screen=1600x1200
Xvfb "$display" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
tarvex_pid=
cleanup() {
    [ -n "$tarvex_pid" ] && kill "$tarvex_pid" 2>/dev/null || true
    wine_stop
    kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
wine_start desktop
if [ -n "${TARVEX_DPI:-}" ]; then
    # Wine reads the DPI when its server starts.
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$screen" /f >/dev/null 2>&1 </dev/null
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$TARVEX_DPI" /f >/dev/null 2>&1 </dev/null
    wineserver -k || true
    wineserver -w || true
    taskset -c 0 wineserver -p
fi
# SCREENSHOT_SETUP: a command run in the fresh prefix first, e.g. to change a setting with
# "wine reg add ...".
if [ -n "${SCREENSHOT_SETUP:-}" ]; then bash -c "$SCREENSHOT_SETUP" </dev/null >/dev/null 2>&1 || true; fi

wine "$root/build/dist/tarvex.exe" ${TARVEX_ARGS:+"$TARVEX_ARGS"} >/dev/null 2>&1 &
tarvex_pid=$!
wine "$root/build/tools/ui_driver.exe" wait UVTarvexFrame 30000 </dev/null
# Further steps, separated by "--".
step=()
run_step() {
    [ ${#step[@]} -gt 0 ] || return 0
    wine "$root/build/tools/ui_driver.exe" "${step[@]}" </dev/null
    sleep 1
    step=()
}
for arg in "$@"; do
    if [ "$arg" = "--" ]; then run_step; else step+=("$arg"); fi
done
run_step
sleep 2
import -window root "$out"
echo "$out"
