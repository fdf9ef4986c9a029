#!/usr/bin/env bash
# The installed Brisane.exe under Wine on an X display: its window appears with the
# program's title at 900 x 850 and in the dark theme. With BRISANE_SCREENSHOT_DIR set, the
# screenshot is kept there as window.png.
#   window_under_wine.sh INSTALLATION_FOLDER
set -euo pipefail
installation=$1
source "$(dirname "$0")/display.sh"

work=$(mktemp -d)
program_pid=""
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    stop_display_and_prefix
    rm -rf "$work"
}
trap cleanup EXIT
start_display_and_prefix "$work"

# The program starts in its own folder, as the Start-menu shortcut starts it.
cp -r "$installation" "$work/Brisane"
(cd "$work/Brisane" && exec "$wine_run" ./Brisane.exe) >"$work/program.log" 2>&1 &
program_pid=$!

title="Brisane Design Tool (NFPA Edition)"
window=$(wait_for_window "Brisane Design Tool \\(NFPA Edition\\)" 90) || {
    echo "FAIL: no window titled \"$title\" appeared" >&2
    cat "$work/program.log" >&2
    exit 1
}
# Let the first paint finish before the picture is taken.
sleep 3
eval "$(DISPLAY=$DISPLAY_NUMBER xdotool getwindowgeometry --shell "$window")"
status=0
if [ "$WIDTH" != 900 ] || [ "$HEIGHT" != 850 ]; then
    echo "FAIL: the window is ${WIDTH}x${HEIGHT}, not 900x850" >&2
    status=1
else
    echo "ok   window \"$title\" at ${WIDTH}x${HEIGHT}"
fi

DISPLAY=$DISPLAY_NUMBER import -window root "$work/screen.png"
convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/window.png"
[ -n "${BRISANE_SCREENSHOT_DIR:-}" ] && cp "$work/window.png" "$BRISANE_SCREENSHOT_DIR/window.png"
# The dark theme: the window is mostly dark, with some light text on it.
brightness=$(convert "$work/window.png" -colorspace Gray -format "%[fx:mean]" info:)
light_share=$(convert "$work/window.png" -colorspace Gray -threshold 60% -format "%[fx:mean]" info:)
if awk -v b="$brightness" -v l="$light_share" 'BEGIN { exit !(b < 0.3 && l > 0.002) }'; then
    echo "ok   dark theme: mean brightness $brightness, light share $light_share"
else
    echo "FAIL: not the dark theme: mean brightness $brightness, light share $light_share" >&2
    status=1
fi

# An entry shows its text: "Min Temp (°C)" holds its default 20, light on the dark field.
# (Drawn in a face whose lines are too short, an entry clips all of its text away.)
entry_light=$(convert "$work/window.png" -crop 80x16+285+340 +repage -colorspace Gray -threshold 60% \
    -format "%[fx:mean]" info:)
if awk -v l="$entry_light" 'BEGIN { exit !(l > 0.01) }'; then
    echo "ok   the minimum temperature entry shows its text (light share $entry_light)"
else
    echo "FAIL: the minimum temperature entry shows no text (light share $entry_light)" >&2
    status=1
fi

# The update check gives up on its unreachable server within its 30 s limit, and its thread
# ends: the program must still be running after that.
sleep "${BRISANE_CHECK_WAIT:-35}"
if kill -0 "$program_pid" 2>/dev/null && DISPLAY=$DISPLAY_NUMBER xdotool getwindowname "$window" >/dev/null 2>&1 &&
        ! grep -q -i 'page fault\|unhandled exception' "$work/program.log"; then
    echo "ok   still running once the update check has ended"
else
    echo "FAIL: the program did not outlive its update check" >&2
    cat "$work/program.log" >&2
    status=1
fi
exit $status
