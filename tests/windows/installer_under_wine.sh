#!/usr/bin/env bash
# The installer under Wine, in a fresh prefix: a silent per-user install into
# %LOCALAPPDATA%\Programs\Brisane with its Start-menu shortcut, its Add/Remove Programs
# entry (publisher and version) and the link to the examples in Documents, the desktop
# shortcut only when asked for; the installed program starts from there and shows its
# window; the silent uninstall then removes everything but a file of the user's own in
# that folder.
#   installer_under_wine.sh SETUP_EXE
set -euo pipefail
setup=$1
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
prefix=$(cat "$BRISANE_WINE_STATE/prefix")
user_folder=$(ls -d "$prefix/drive_c/users/"*/AppData | grep -v /Public/ | head -n1)
user_folder=${user_folder%/AppData}
installed="$user_folder/AppData/Local/Programs/Brisane"
shortcut="$user_folder/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Brisane Design Tool.lnk"
desktop_shortcut="$user_folder/Desktop/Brisane Design Tool.lnk"
examples_link="$user_folder/Documents/Brisane Design Tool Examples.lnk"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brisane'

status=0
check() {  # DESCRIPTION COMMAND...
    local description=$1; shift
    if "$@"; then echo "ok   $description"; else echo "FAIL: $description" >&2; status=1; fi
}
registered() { "$wine_run" reg query "$uninstall_key" >/dev/null 2>&1; }
value_of() { "$wine_run" reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' | awk -v n="$1" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }

"$wine_run" "$setup" /S
# The silent installer returns once it has finished.
check "installed Brisane.exe, brisane-calc.exe and _internal" \
    test -f "$installed/Brisane.exe" -a -f "$installed/brisane-calc.exe" -a -f "$installed/_internal/Brisane.dll" -a -f "$installed/_internal/Qt6Core.dll"
check "Start-menu shortcut" test -f "$shortcut"
check "the shortcut shows the program's icon" grep -q "_internal.logo\.ico" <(tr -d '\0' < "$shortcut")
check "Add/Remove Programs entry" registered
check "its name is the product's" test "$(value_of DisplayName)" = "Brisane Design Tool"
check "its uninstaller is the installed one" \
    test "$(value_of UninstallString)" = '"C:\users\'"$(basename "$user_folder")"'\AppData\Local\Programs\Brisane\Uninstall.exe"'
check "its publisher is the maker" test "$(value_of Publisher)" = "Vandrel"
version=$(basename "$setup" .exe)
check "its version is the installed one" test "$(value_of DisplayVersion)" = "${version#Brisane-Setup-}"
check "the examples are one click from the Documents folder" \
    grep -q "Programs.Brisane.examples" <(tr -d '\0' < "$examples_link")
check "no desktop shortcut unless asked for" test ! -e "$desktop_shortcut"
"$wine_run" "$setup" /S /DESKTOPSHORTCUT
check "the desktop shortcut when asked for" grep -q "Brisane.exe" <(tr -d '\0' < "$desktop_shortcut")

# The installed program starts from its folder, as the shortcut starts it.
(cd "$installed" && exec "$wine_run" ./Brisane.exe) >"$work/program.log" 2>&1 &
program_pid=$!
if wait_for_window "Brisane Design Tool \\(NFPA Edition\\)" 90 >/dev/null; then
    echo "ok   the installed program shows its window"
else
    echo "FAIL: the installed program showed no window" >&2
    cat "$work/program.log" >&2
    status=1
fi
kill "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
program_pid=""
# The program's own working files, as an interrupted update leaves them, and the user's.
echo "interrupted" > "$installed/update.zip"
mkdir -p "$installed/temp_update/_internal" "$installed/_internal.old/plugins"
echo "old" > "$installed/_internal.old/plugins/qwindows.dll"
printf '1.0.2\r\n' > "$installed/update.lock"
echo "the user's own" > "$installed/my-room.brisane"

"$wine_run" "$installed/Uninstall.exe" /S
# The uninstaller runs on from a copy of itself: wait for it to finish.
for _ in $(seq 1 150); do
    registered || [ -e "$installed/Uninstall.exe" ] || break
    sleep 0.2
done
for _ in $(seq 1 25); do [ -e "$installed/_internal" ] || break; sleep 0.2; done
entry=gone
registered && entry=kept
check "the uninstall entry is gone" test $entry = gone
check "the shortcuts are gone" test ! -e "$shortcut" -a ! -e "$desktop_shortcut" -a ! -e "$examples_link"
left=$(cd "$installed" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
check "only the user's own file is left (left: $left)" test "$left" = "./my-room.brisane "
exit $status
