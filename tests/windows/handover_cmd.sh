#!/usr/bin/env bash
# The hand-over on Windows, run under Wine: the launcher writes the real update.bat and
# starts it through Wine's own cmd.exe, detached, in an installation folder (old
# Brisane.exe and _internal, the unpacked temp_update, update.zip). Afterwards the
# folder holds the new installation, the new Brisane.exe has been started, and
# update.bat, update.zip and temp_update are gone. The same script bytes, run by our
# stand-in in a second copy of the folder, must leave the same folder behind.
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
    (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | while read -r entry; do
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
for _ in $(seq 1 100); do [ -e "$wine_folder/update.bat" ] || break; sleep 0.1; done
echo "     Wine cmd.exe hand-over took $(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"
check_folder "Wine cmd.exe" "$wine_folder" "$marker"

# The stand-in, on the very bytes the Windows launcher writes.
standin_folder=$work/standin
printf '#!/bin/sh\necho started > started.txt\n' > "$work/started.sh"
make_installation "$standin_folder" "$work/started.sh"
(cd "$standin_folder" && "$wine_run" "$launcher" --script-only)
[ "$(stat -c %s "$standin_folder/update.bat")" = 720 ] || { echo "FAIL: update.bat is not the 720-byte script" >&2; status=1; }
(cd "$standin_folder" && "$standin" update.bat)
wait_for_marker "$standin_folder" || status=1
check_folder "stand-in" "$standin_folder" "$work/started.sh"
exit $status
