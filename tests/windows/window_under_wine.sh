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

# The same word cut to its ink, black and white, from two areas of a screenshot, and how
# far the two pictures differ: 0 for the same face at the same size, about 0.5 apart.
# The word is the reference area's ink; the other area is read from its first ink on, as
# wide as the word and as high as the lower of the two (a mnemonic's underline left out).
#   same_word_difference IMAGE REFERENCE_AREA OTHER_AREA     (areas as WxH+X+Y)
ink_box() {  # IMAGE AREA: the left, top, width and height of the area's ink in the image
    local offset=${2#*x*+} w h x y
    read -r w h x y <<<"$(convert "$1" -crop "$2" +repage -colorspace Gray -normalize \
        -threshold 50% -trim -format "%w %h %X %Y" info:)"
    echo $((${offset%+*} + x)) $((${offset#*+} + y)) "$w" "$h"
}
cut_binary() {  # IMAGE LEFT TOP WIDTH HEIGHT OUTPUT
    convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -colorspace Gray -normalize -threshold 50% "$6"
}
same_word_difference() {
    local image=$1 rx ry w rh ox oy ow oh
    read -r rx ry w rh <<<"$(ink_box "$image" "$2")"
    read -r ox oy ow oh <<<"$(ink_box "$image" "$3")"
    read -r ox oy ow oh <<<"$(ink_box "$image" "${w}x$((rh + 3))+${ox}+${oy}")"
    local h=$((rh < oh ? rh : oh))
    cut_binary "$image" "$rx" "$ry" "$w" "$h" "$work/reference.png"
    cut_binary "$image" "$ox" "$oy" "$w" "$h" "$work/found.png"
    # compare answers 1 for pictures that differ, 2 for pictures of other sizes.
    local difference
    difference=$(compare -metric RMSE "$work/reference.png" "$work/found.png" null: 2>&1 || true)
    [[ $difference =~ \(([0-9.e+-]+)\) ]] && echo "${BASH_REMATCH[1]}" || echo 1
}
same_face() {  # DIFFERENCE: whether two words are drawn in the same face
    awk -v d="$1" 'BEGIN { exit !(d < 0.15) }'
}

# The menu titles are drawn in the face of the rest of the window: the title "Units" as
# the "Units: SI" at the menu bar's right, which is drawn in the default face. (Windows
# gives the menus a face of their own, which Wine stands in for with a serif one.)
menu_difference=$(same_word_difference "$work/window.png" 44x20+112+0 80x20+820+0)
if same_face "$menu_difference"; then
    echo "ok   the menu titles are drawn in the window's face (difference $menu_difference)"
else
    echo "FAIL: the menu titles are drawn in another face than the window's (difference $menu_difference)" >&2
    status=1
fi

# A design with a warning: "Warning" typed as the space's tag is drawn in an entry's face,
# and the first check's "Warning:" in the list's face; they are the same face.
xdo() { DISPLAY=$DISPLAY_NUMBER xdotool "$@"; }
type_into() {  # X Y TEXT: the field at that point of the window holds TEXT
    xdo mousemove --window "$window" "$1" "$2" click 1
    sleep 0.3
    xdo key ctrl+a
    xdo type --delay 50 -- "$3"
}
type_into 437 132 Warning
type_into 330 288 10
type_into 450 288 8
type_into 570 288 3
type_into 330 350 -12.5
type_into 570 350 8.5
xdo mousemove --window "$window" 537 454 click 1
sleep 3
DISPLAY=$DISPLAY_NUMBER import -window root "$work/screen.png"
convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/checks.png"
[ -n "${BRISANE_SCREENSHOT_DIR:-}" ] && cp "$work/checks.png" "$BRISANE_SCREENSHOT_DIR/checks.png"
# The warning's text is the only orange on the page (#ffb454).
warning_area=$(convert "$work/checks.png" -fx "(r > 0.6 && b < 0.45 && r - b > 0.3) ? 1 : 0" \
    -colorspace Gray -threshold 50% -trim -format "%wx%h%X%Y" info:)
tag=$(convert "$work/checks.png" -crop 160x24+358+108 +repage -colorspace Gray -threshold 50% \
    -trim -format "%w" info:)
if [ "${warning_area%%x*}" -gt 100 ] && [ "$tag" -gt 20 ]; then
    checks_difference=$(same_word_difference "$work/checks.png" 160x24+358+108 "$warning_area")
    if same_face "$checks_difference"; then
        echo "ok   the design checks are drawn in the entries' face (difference $checks_difference)"
    else
        echo "FAIL: the design checks are drawn in another face than the entries' (difference $checks_difference)" >&2
        status=1
    fi
else
    echo "FAIL: no warning among the design checks, or no tag typed (warning area $warning_area, tag $tag px)" >&2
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
