#!/usr/bin/env bash
# The hand-over of the installed Windows build under Wine, cut short after every line of
# update.bat and with each of its renames and moves failing, then the real Brisane.exe started
# as a user would: every case must end as the old installation (the update still staged) or the
# new one, file for file, and the program must start (the old one's window appears; the new
# one, the next version's program, notes that it ran). A start while the script holds the lock
# between "move support" and "move exe" must not mix the two installations. Prints the table.
#   handover_cuts.sh INSTALLATION NEXT_PROGRAM_DLL HANDOVER_EXE [CUT_LINES...]
set -euo pipefail
installation=$1
next_program=$2
handover_exe=$3
shift 3
only_lines=("$@")
source "$(dirname "$0")/display.sh"

work=$(mktemp -d)
cleanup() {
    stop_display_and_prefix
    rm -rf "$work"
}
trap cleanup EXIT
start_display_and_prefix "$work"
prefix=$(cat "$BRISANE_WINE_STATE/prefix")
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
# Ends every program of this test's own prefix (the windows it opened among them).
end_programs() { WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true; WINEPREFIX=$prefix "$wineserver" -w 2>/dev/null || true; }

# The next version: the installation with the next version's program.
mkdir -p "$work/new"
cp -r "$installation/." "$work/new"
cp "$next_program" "$work/new/_internal/Brisane.dll"

listing() {
    (cd "$1" && find . -mindepth 1 ! -name started.txt ! -name update.bat ! -name update.lock | LC_ALL=C sort |
        while read -r entry; do
            if [ -d "$entry" ]; then echo "dir  $entry"; else echo "file $entry $(sha256sum < "$entry" | cut -c1-16)"; fi
        done)
}

# An installation with the next version unpacked beside it, and the script the program writes.
make_case() {
    local folder=$1
    rm -rf "$folder"
    cp -r "$installation" "$folder"
    cp -r "$work/new" "$folder/temp_update"
    echo "package" > "$folder/update.zip"
    (cd "$folder" && BRISANE_WINE_INSTALLED= "$wine_run" "$handover_exe" --script-only)
}
make_case "$work/old"
old_listing=$(listing "$work/old")
new_listing=$(listing "$work/new")
mapfile -t script_lines < <(tr -d '\r' < "$work/old/update.bat")

# Starts the real Brisane.exe in FOLDER and says which installation started: "new" (the next
# version noted it), "old" (the old window appeared), or what went wrong.
start_program() {
    local folder=$1
    rm -f "$folder/started.txt"
    (cd "$folder" && exec "$wine_run" ./Brisane.exe) >"$work/program.log" 2>&1 &
    local pid=$! _
    for _ in $(seq 1 150); do
        if [ -s "$folder/started.txt" ]; then echo new; end_programs; return; fi
        if DISPLAY=$DISPLAY_NUMBER xdotool search --onlyvisible --name "^Brisane Design Tool \(NFPA Edition\)\$" >/dev/null 2>&1; then
            echo old; end_programs; return
        fi
        if ! kill -0 "$pid" 2>/dev/null && [ ! -s "$folder/started.txt" ]; then
            sleep 0.5
            [ -s "$folder/started.txt" ] && { echo new; end_programs; return; }
            echo "did not start: $(tr '\r\n' '  ' < "$work/program.log" | cut -c1-200)"; end_programs; return
        fi
        sleep 0.2
    done
    echo "no window"; end_programs
}

status=0
table=()
# CASE_NAME FOLDER: the program started, then the folder compared.
judge() {
    local name=$1 folder=$2 started got whole
    started=$(start_program "$folder")
    got=$(listing "$folder")
    if [ "$got" = "$old_listing" ]; then whole=old
    elif [ "$got" = "$new_listing" ]; then whole=new
    else whole=mixed; fi
    if [ "$whole" = "$started" ]; then
        table+=("| $name | $whole installation | $started program started | ok |")
        echo "ok   $name: $whole installation, its program started"
    else
        table+=("| $name | $whole installation | $started | FAIL |")
        echo "FAIL $name: $whole installation, start: $started" >&2
        diff <(echo "$old_listing") <(echo "$got") | head -10 >&2 || true
        status=1
    fi
}

run_script() {  # FOLDER: update.bat under Wine's cmd.exe, to its end
    (cd "$1" && BRISANE_WINE_INSTALLED= "$wine_run" cmd /c update.bat >/dev/null 2>&1) || true
    end_programs  # what the script started itself
}

# Cut after each line, as a kill leaves it: "exit" after the line ends the interpreter the
# first time it gets there (in the subroutine too), and nothing after it runs.
for ((last = 1; last < ${#script_lines[@]}; last++)); do
    if [ ${#only_lines[@]} -gt 0 ] && [[ ! " ${only_lines[*]} " =~ " $last " ]]; then continue; fi
    folder=$work/cut
    make_case "$folder"
    printf '%s\r\n' "${script_lines[@]:0:last}" "exit" "${script_lines[@]:last}" > "$folder/update.bat"
    run_script "$folder"
    judge "cut after line $last: \`${script_lines[last - 1]#"${script_lines[last - 1]%%[! ]*}"}\`" "$folder"
done

# Each rename and move failing (its command does nothing), and a restoring one failing as well.
# The script is given two tries instead of fifteen, so that each case takes seconds.
fail_cases=(
    'ren "_internal" "_internal.old"'
    'move "temp_update\_internal" "_internal" > nul'
    'move /y "temp_update\Brisane.exe" "Brisane.exe" > nul'
    'move "temp_update\_internal" "_internal" > nul|ren "_internal.old" "_internal"'
    'move /y "temp_update\Brisane.exe" "Brisane.exe" > nul|move "_internal" "temp_update\_internal" > nul'
    'move /y "temp_update\Brisane.exe" "Brisane.exe" > nul|ren "_internal.old" "_internal"'
)
if [ ${#only_lines[@]} -eq 0 ]; then
    for spoil in "${fail_cases[@]}"; do
        folder=$work/fail
        make_case "$folder"
        script=$(cat "$folder/update.bat")
        script=${script//geq 15/geq 2}
        IFS='|' read -r -a commands <<< "$spoil"
        for command in "${commands[@]}"; do script=${script//"$command"/"ver > nul"}; done
        printf '%s' "$script" > "$folder/update.bat"
        run_script "$folder"
        judge "failing: ${spoil//|/ and }" "$folder"
    done

    # A start while the script holds the lock between "move support" and "move exe": the script
    # waits there for a file; the program must not start on the new support folder with the old
    # program (nor repair against the running script), and once the script has gone on, the new
    # installation is whole.
    folder=$work/interleaved
    make_case "$folder"
    script=$(cat "$folder/update.bat")
    hold=$'move "temp_update\\_internal" "_internal" > nul\r\n            :hold\r\n            if not exist "go.txt" goto hold'
    script=${script/'move "temp_update\_internal" "_internal" > nul'/$hold}
    printf '%s' "$script" > "$folder/update.bat"
    (cd "$folder" && BRISANE_WINE_INSTALLED= "$wine_run" cmd /c update.bat >/dev/null 2>&1) &
    script_pid=$!
    for _ in $(seq 1 100); do [ -d "$folder/_internal.old" ] && [ -d "$folder/_internal" ] && break; sleep 0.1; done
    (cd "$folder" && exec "$wine_run" ./Brisane.exe) >"$work/program.log" 2>&1 &
    program_pid=$!
    sleep 4
    if [ -e "$folder/started.txt" ] ||
            DISPLAY=$DISPLAY_NUMBER xdotool search --onlyvisible --name "^Brisane Design Tool" >/dev/null 2>&1 ||
            [ ! -d "$folder/_internal.old" ]; then
        echo "FAIL interleaved: the program started or repaired while the script held the lock" >&2
        table+=("| start between move support and move exe | | started beside the script | FAIL |")
        status=1
    fi
    touch "$folder/go.txt"
    for _ in $(seq 1 100); do [ -e "$folder/update.bat" ] || break; sleep 0.1; done
    wait "$script_pid" || true
    wait "$program_pid" || true
    rm -f "$folder/go.txt"
    end_programs
    judge "start between move support and move exe (lock held)" "$folder"
fi

echo
echo "| case | the folder after the start | the start | |"
echo "|---|---|---|---|"
printf '%s\n' "${table[@]}"
exit $status
