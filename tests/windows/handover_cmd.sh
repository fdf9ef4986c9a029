#!/usr/bin/env bash
# The hand-over on Windows, run under Wine: the launcher writes the real update.bat and
# starts it through Wine's own cmd.exe, detached, in an installation folder (old
# Brisane.exe and _internal, the unpacked temp_update, update.zip). Afterwards the
# folder holds the new installation, the new Brisane.exe has been started, and
# update.bat, update.zip and temp_update are gone. The same script bytes, run by our
# stand-in in a second copy of the folder, must leave the same folder behind. Then the
# script is cut short after each of its lines in turn (as a kill would leave it), the
# launcher's --repair does what the program does at start, and the folder must hold the
# old or the new installation whole, whose program starts.
#   handover_cmd.sh LAUNCHER_EXE MARKER_EXE NATIVE_STANDIN
set -euo pipefail
launcher=$1
marker=$2
standin=$3
wine_run="$(cd "$(dirname "$0")/../.." && pwd)/tools/wine-run.sh"
[ -x "$standin" ] || { echo "no native brisane-cmd at $standin: build the default preset first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# FOLDER NEW_EXE: an installation with an update unpacked beside it.
make_installation() {
    local folder=$1 new_exe=$2
    mkdir -p "$folder/_internal/old" "$folder/temp_update/_internal/sub" "$folder/temp_update/_internal/empty"
    echo "old program" > "$folder/Brisane.exe"
    echo "old asset" > "$folder/_internal/logo.png"
    echo "stale" > "$folder/_internal/old/stale.txt"
    cp "$new_exe" "$folder/temp_update/Brisane.exe"
    chmod +x "$folder/temp_update/Brisane.exe"
    echo "new asset" > "$folder/temp_update/_internal/logo.png"
    echo "deep" > "$folder/temp_update/_internal/sub/deep.txt"
    echo "zip" > "$folder/update.zip"
}

# Waits for the started program's marker: both interpreters start it without waiting.
wait_for_marker() {
    local folder=$1
    for _ in $(seq 1 300); do
        [ -s "$folder/started.txt" ] && return 0
        sleep 0.1
    done
    echo "FAIL: the new Brisane.exe was never started in $folder" >&2
    return 1
}

# The folder as a listing of every entry, with the contents of the plain files but the
# program (which differs: a Windows marker here, a shell marker for the stand-in).
listing() {
    # update.lock, which says why an update was not applied, is read and removed by the window.
    (cd "$1" && find . -mindepth 1 ! -name update.lock | LC_ALL=C sort | while read -r entry; do
        if [ -d "$entry" ]; then echo "dir  $entry"
        elif [ "$entry" = ./Brisane.exe ]; then echo "exe  $entry"
        else echo "file $entry $(cat "$entry")"; fi
    done)
}

expected="exe  ./Brisane.exe
dir  ./_internal
dir  ./_internal/empty
file ./_internal/logo.png new asset
dir  ./_internal/sub
file ./_internal/sub/deep.txt deep
file ./started.txt started"

status=0
check_folder() {  # NAME FOLDER NEW_EXE
    local name=$1 folder=$2 new_exe=$3
    local got
    got=$(listing "$folder")
    if [ "$got" != "$expected" ]; then
        echo "FAIL $name: the folder after the hand-over is" >&2
        echo "$got" >&2
        status=1
    elif ! cmp -s "$folder/Brisane.exe" "$new_exe"; then
        echo "FAIL $name: Brisane.exe is not the new program" >&2
        status=1
    else
        echo "ok   $name: swapped, started, script, package and staging folder gone"
    fi
}

# Wine's cmd.exe, started by the launcher exactly as the window starts it.
wine_folder=$work/wine
make_installation "$wine_folder" "$marker"
start=$(date +%s.%N)
(cd "$wine_folder" && "$wine_run" "$launcher")
wait_for_marker "$wine_folder" || status=1
for _ in $(seq 1 300); do [ -e "$wine_folder/update.bat" ] || break; sleep 0.1; done
echo "     Wine cmd.exe hand-over took $(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"
check_folder "Wine cmd.exe" "$wine_folder" "$marker"

# The stand-in, on the very bytes the Windows launcher writes.
standin_folder=$work/standin
printf '#!/bin/sh\necho started > started.txt\n' > "$work/started.sh"
make_installation "$standin_folder" "$work/started.sh"
(cd "$standin_folder" && "$wine_run" "$launcher" --script-only)
[ "$(stat -c %s "$standin_folder/update.bat")" = 2095 ] || { echo "FAIL: update.bat is not the 2095-byte script" >&2; status=1; }
(cd "$standin_folder" && "$standin" update.bat)
wait_for_marker "$standin_folder" || status=1
check_folder "stand-in" "$standin_folder" "$work/started.sh"

# The old installation whole (with the update still staged) or the new one.
old_installation="exe  ./Brisane.exe
dir  ./_internal
file ./_internal/logo.png old asset
dir  ./_internal/old
file ./_internal/old/stale.txt stale
file ./started.txt started
dir  ./temp_update
file ./temp_update/Brisane.exe new
dir  ./temp_update/_internal
dir  ./temp_update/_internal/empty
file ./temp_update/_internal/logo.png new asset
dir  ./temp_update/_internal/sub
file ./temp_update/_internal/sub/deep.txt deep
file ./update.zip zip"
new_installation=$expected

cut_folder=$work/cut
make_installation "$cut_folder" "$marker"
(cd "$cut_folder" && "$wine_run" "$launcher" --script-only)
mapfile -t script_lines < <(tr -d '\r' < "$cut_folder/update.bat")
rm -rf "$cut_folder"
for ((last = 1; last < ${#script_lines[@]}; last++)); do
    make_installation "$cut_folder" "$marker"
    cp "$marker" "$cut_folder/Brisane.exe"
    echo new > "$cut_folder/temp_update/Brisane.exe"
    # "exit" after the line ends the interpreter the first time it gets there, as a kill would.
    printf '%s\r\n' "${script_lines[@]:0:last}" "exit" "${script_lines[@]:last}" > "$cut_folder/update.bat"
    (cd "$cut_folder" && "$wine_run" cmd /c update.bat > /dev/null 2>&1) || true
    rm -f "$cut_folder/update.bat"
    repair=$(cd "$cut_folder" && "$wine_run" "$launcher" --repair 2>&1) || true
    # The program of whichever installation is left; the new one in this test is the text "new",
    # so only the old one can start, and the new one is told by its listing.
    if echo new | cmp -s - "$cut_folder/Brisane.exe"; then
        cp "$marker" "$cut_folder/Brisane.exe"
        new_or_old=new_installation
    else
        new_or_old=old_installation
    fi
    (cd "$cut_folder" && "$wine_run" Brisane.exe) || true
    got=$(listing "$cut_folder")
    # Cut short in the removal of the leftovers, the emptied staging folder and the package may
    # stay beside the new installation, as after a failed download: the next attempt replaces them.
    without_leftovers=$(echo "$got" | grep -v -e '^dir  ./temp_update$' -e '^file ./update.zip ')
    if [ "$got" = "$old_installation" ] || [ "$without_leftovers" = "$new_installation" ]; then
        echo "ok   cut after line $last (${script_lines[last - 1]## }): repair $repair, ${new_or_old%_*} whole"
    else
        echo "FAIL cut after line $last (${script_lines[last - 1]## }): repair $repair, the folder is" >&2
        echo "$got" >&2
        status=1
    fi
    rm -rf "$cut_folder"
done

# A step that cannot be done: Wine's cmd.exe moves back what it had moved and starts the old
# program, the update staged as it was.
for spoil in 'mkdir _internal.old' 'rm -rf temp_update/_internal' 'rm temp_update/Brisane.exe'; do
    make_installation "$cut_folder" "$marker"
    cp "$marker" "$cut_folder/Brisane.exe"
    echo new > "$cut_folder/temp_update/Brisane.exe"
    (cd "$cut_folder" && eval "$spoil" && "$wine_run" "$launcher" --script-only &&
        "$wine_run" cmd /c update.bat > /dev/null 2>&1) || true
    wait_for_marker "$cut_folder" || status=1
    got=$(listing "$cut_folder" | grep -v -x -F 'dir  ./_internal.old')
    wanted=$(echo "$old_installation" | case "$spoil" in
        *temp_update/_internal) grep -v -e '^dir  ./temp_update/_internal' -e '^file ./temp_update/_internal' ;;
        *temp_update/Brisane.exe) grep -v -e '^file ./temp_update/Brisane.exe' ;;
        *) cat ;;
    esac)
    if [ "$got" = "$wanted" ] && [ ! -e "$cut_folder/update.bat" ]; then
        echo "ok   $spoil: the old installation started, the update kept"
    else
        echo "FAIL $spoil: the folder is" >&2
        echo "$got" >&2
        status=1
    fi
    rm -rf "$cut_folder"
done
exit $status
