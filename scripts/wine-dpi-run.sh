#!/usr/bin/env bash
# Runs a Windows program (a test) with the display at another DPI, in a Wine prefix and on a
# virtual screen of its own, so that nothing else ever runs at that DPI by accident:
#   scripts/wine-dpi-run.sh DPI PROGRAM [ARGUMENTS...]
# Wine reads the DPI from "LogPixels" when its server starts; the screen is an X server of its
# own with a 1600x1200 desktop, large enough for the main window at 150 %.
set -uo pipefail
dpi=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
unset WINEPREFIX
display=:$((200 + RANDOM % 300))
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
WINEPREFIX=$(mktemp -d /tmp/tarvex-dpi.XXXXXX)
export WINEPREFIX
cleanup() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1 </dev/null || true
wineserver -w
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
set_value() { wine reg add "$1" /v "$2" /t "$3" /d "$4" /f >/dev/null 2>&1 </dev/null; }
set_value 'HKCU\Software\Wine\Explorer' Desktop REG_SZ Default
set_value 'HKCU\Software\Wine\Explorer\Desktops' Default REG_SZ 1600x1200
set_value 'HKCU\Control Panel\Desktop' LogPixels REG_DWORD "$dpi"
set_value 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' LogPixels REG_DWORD "$dpi"
# A fresh server reads the DPI.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
out=$(mktemp /tmp/tarvex-dpi-run.XXXXXX)
wine "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
rm -f "$out"
exit $rc
