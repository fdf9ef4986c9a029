# Sourced by the scripts that show the Windows program's window under Wine: a private X
# display (Xvfb) and a private Wine prefix for the script, both removed when it ends.
#   start_display_and_prefix WORK_DIR [build]   sets DISPLAY_NUMBER, exports BRISANE_WINE_STATE;
#       "build" for a program of the build tree, which finds its DLLs on the path
#   wait_for_window TITLE SECONDS        prints the X window id once one of that title shows
#   stop_display_and_prefix

wine_run="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/tools/wine-run.sh"
xvfb_pid=""

start_display_and_prefix() {
    local work=$1 kind=${2:-installed}
    command -v Xvfb >/dev/null || { echo "Xvfb is missing (Debian package xvfb)" >&2; return 1; }
    command -v xdotool >/dev/null || { echo "xdotool is missing (Debian package xdotool)" >&2; return 1; }
    # Xvfb picks a free display itself and writes its number to the descriptor given.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    local _
    for _ in $(seq 1 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; return 1; }
    DISPLAY_NUMBER=":$(head -n1 "$work/display")"
    export BRISANE_WINE_STATE="$work/wine-state"
    export BRISANE_WINE_DISPLAY=$DISPLAY_NUMBER
    # The installed program finds its DLLs in its own _internal, or not at all.
    [ "$kind" = installed ] && export BRISANE_WINE_INSTALLED=1
    "$wine_run" --make-prefix "$BRISANE_WINE_STATE"
}

wait_for_window() {
    local title=$1 seconds=$2 id _
    for _ in $(seq 1 $((seconds * 5))); do
        id=$(DISPLAY=$DISPLAY_NUMBER xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    return 1
}

stop_display_and_prefix() {
    [ -n "${BRISANE_WINE_STATE:-}" ] && "$wine_run" --remove-prefix "$BRISANE_WINE_STATE" || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
