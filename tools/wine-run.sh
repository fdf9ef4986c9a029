#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine, console only: no display, no network,
# in the prefix that the test run made (its path is in $BRISANE_WINE_STATE/prefix).
#   wine-run.sh PROGRAM.exe [ARGS...]
#   wine-run.sh --make-prefix STATE_DIR     make a fresh prefix in a temporary folder
#   wine-run.sh --remove-prefix STATE_DIR   stop its wineserver and delete it
set -euo pipefail

wine_binary() {
    local candidate
    for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
        [ -n "$candidate" ] && [ -x "$candidate" ] && { echo "$candidate"; return 0; }
    done
    echo "wine-run.sh: Wine is not installed (Debian package wine64)" >&2
    return 1
}

wineserver_binary() {
    local candidate
    for candidate in /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver "$(command -v wineserver || true)"; do
        [ -n "$candidate" ] && [ -x "$candidate" ] && { echo "$candidate"; return 0; }
    done
    return 1
}

# Console programs only: without a display Wine opens no window, and with Mono and
# Gecko switched off it never offers to download them.
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64

case "${1:-}" in
    --make-prefix)
        state=${2:?state folder}
        mkdir -p "$state"
        prefix=$(mktemp -d "${TMPDIR:-/tmp}/brisane-wine.XXXXXX")
        echo "$prefix" > "$state/prefix"
        # Keep the server up for the whole run (it ends itself 10 minutes after the
        # last program): every program then starts in well under a second.
        WINEPREFIX=$prefix "$(wineserver_binary)" -p600 </dev/null >/dev/null 2>&1
        WINEPREFIX=$prefix "$(wine_binary)" wineboot --init </dev/null >/dev/null 2>&1 || true
        [ -d "$prefix/drive_c/windows/system32" ] || { echo "wine-run.sh: wineboot made no prefix in $prefix" >&2; exit 1; }
        ;;
    --remove-prefix)
        state=${2:?state folder}
        [ -f "$state/prefix" ] || exit 0
        prefix=$(cat "$state/prefix")
        WINEPREFIX=$prefix "$(wineserver_binary)" -k 2>/dev/null || true
        case "$prefix" in */brisane-wine.*) rm -rf "$prefix" ;; esac
        rm -f "$state/prefix"
        ;;
    *)
        state=${BRISANE_WINE_STATE:?BRISANE_WINE_STATE names the folder that holds the prefix path}
        WINEPREFIX=$(cat "$state/prefix")
        export WINEPREFIX
        exec "$(wine_binary)" "$@"
        ;;
esac
