#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine, console only: no display, no network,
# in the prefix that the test run made (its path is in $BRISANE_WINE_STATE/prefix). The
# DLLs the build links (Qt, libharu, ..., the MinGW-w64 runtime) are found in the folder
# tools/windows-deps.sh built them into, or $BRISANE_WINDOWS_DEPS (but with
# BRISANE_WINE_INSTALLED set: an installed program finds its own). With BRISANE_WINE_DISPLAY set, the program's windows go to that
# X display instead.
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
[ -n "${BRISANE_WINE_DISPLAY:-}" ] && export DISPLAY=$BRISANE_WINE_DISPLAY
# Nor does an installer's shortcut reach the desktop of the machine the tests run on.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" WINEARCH=win64

# Z: is the root of the Linux file system in every Wine prefix.
windows_path() {
    echo "Z:${1//\//\\}"
}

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
        # A build-tree program finds its DLLs on the path; an installed one must find them
        # in its own _internal, so its tests set BRISANE_WINE_INSTALLED and get no path.
        if [ -z "${BRISANE_WINE_INSTALLED:-}" ]; then
            here=$(dirname "${BASH_SOURCE[0]}")
            folders=("${BRISANE_WINDOWS_DEPS:-$("$here/windows-deps.sh" --prefix)}/bin")
            # The compiler's runtime, for a build without those libraries.
            for dll in libstdc++-6.dll libwinpthread-1.dll; do
                folders+=("$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)")")
            done
            for folder in "${folders[@]}"; do
                WINEPATH="${WINEPATH:+$WINEPATH;}$(windows_path "$folder")"
            done
            export WINEPATH
        fi
        exec "$(wine_binary)" "$@"
        ;;
esac
