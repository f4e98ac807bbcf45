# Sourced by the other scripts: a throw-away Wine prefix and a persistent wineserver.
#   wine_start null     real windows without any X server (tests)
#   wine_start desktop  a 1024x768 virtual desktop on $DISPLAY (screenshots)
#   wine_stop           ends the wineserver and deletes the prefix
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
export LC_ALL=C.UTF-8
export TZ=UTC

wine_start() {
    local mode=$1
    WINEPREFIX=$(mktemp -d /tmp/tarvex-wine.XXXXXX)
    export WINEPREFIX
    wineboot -i >/dev/null 2>&1 </dev/null || true
    wineserver -w
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    if [ "$mode" = null ]; then
        wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null
    else
        wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 </dev/null
        wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1 </dev/null
    fi
    wineserver -k || true
    wineserver -w || true
    # A persistent server makes each program start fast; keeping it and the programs on one
    # core makes every registry call a cheap round trip.
    taskset -c 0 wineserver -p
    # The first process starts the system services; let them take their own output, not ours.
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

wine_stop() {
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
        rm -rf "$WINEPREFIX"
    fi
}
