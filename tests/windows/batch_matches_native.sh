#!/usr/bin/env bash
# brisane-calc.exe under Wine answers the same rooms with the same bytes as the native
# build: a few thousand random batch lines of both calculators (refused ones among
# them), the single-room commands in text and JSON, and the reports of --pdf (refused as
# unavailable by a build without the report library).
#   batch_matches_native.sh WINDOWS_EXE NATIVE_EXE with-report|without-report
set -euo pipefail
windows_exe=$1
native_exe=$2
report=$3
wine_run="$(cd "$(dirname "$0")/../.." && pwd)/tools/wine-run.sh"
[ -x "$native_exe" ] || { echo "no native brisane-calc at $native_exe: build the default preset first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Rooms as users write them: full-precision numbers, every key or only some, every
# agent, class and hazard, and texts the pages would refuse.
awk -v seed=20261220 -v count=3000 '
function pick(n) { return int(rand() * n) }
function number() {
    r = pick(60)
    if (r == 0) return "-4"
    if (r == 1) return "abc"
    if (r == 2) return ""
    if (r == 3) return "1e400"
    if (r == 4) return "."
    if (r == 5) return sprintf("%.6e", rand() * 1000)
    return sprintf("%.4f", rand() * 40)
}
BEGIN {
    srand(seed)
    split("HFC-227ea (FM-200)|FK-5-1-12 (Novec 1230)|HFC-125|Halon 1301", agents, "|")
    split("Class A|Class B|Class C|Class D", classes, "|")
    split("Surface Fire|Electrical (Gen) < 56.6m³|Electrical (Gen) > 56.6m³|Record Storage (Bulk Paper)|Fur Storage / Dust Collectors|Nothing", hazards, "|")
    for (i = 0; i < count; i++) {
        r = pick(40)
        if (r == 0) { print ""; continue }
        if (r == 1) { print "{\"calculator\": \"co2\", \"length\": "; continue }
        if (r == 2) { print "[1, 2, 3]"; continue }
        if (pick(2) == 0) {
            printf "{\"calculator\":\"clean-agent\",\"length\":\"%s\",\"width\":\"%s\",\"height\":\"%s\"", number(), number(), number()
            if (pick(4)) printf ",\"agent\":\"%s\"", agents[pick(4) + 1]
            if (pick(4)) printf ",\"class\":\"%s\"", classes[pick(4) + 1]
            if (pick(3)) printf ",\"temp\":\"%s\"", number()
            if (pick(3)) printf ",\"altitude\":\"%s\"", sprintf("%.1f", rand() * 3500)
            if (pick(3)) printf ",\"conc\":\"%s\"", sprintf("%.2f", 4 + rand() * 8)
            if (pick(3)) printf ",\"safety\":\"%s\"", sprintf("%.1f", rand() * 30)
        } else {
            printf "{\"calculator\":\"co2\",\"length\":\"%s\",\"width\":\"%s\",\"height\":\"%s\"", number(), number(), number()
            if (pick(4)) printf ",\"hazard\":\"%s\"", hazards[pick(6) + 1]
            if (pick(3)) printf ",\"area\":\"%s\"", sprintf("%.3f", rand() * 2)
            if (pick(3)) printf ",\"opening_height\":\"%s\"", sprintf("%.2f", rand() * 7)
        }
        if (pick(50) == 0) printf ",\"note\":\"an unknown key\""
        print "}"
    }
}' > rooms.jsonl

status=0
compare() {  # NAME ARGS...: the same bytes and exit code from both builds
    local name=$1; shift
    local native_code=0 windows_code=0
    "$native_exe" "$@" > "native.$name" 2>&1 || native_code=$?
    "$wine_run" "$windows_exe" "$@" > "windows.$name" 2>&1 || windows_code=$?
    if ! cmp -s "native.$name" "windows.$name"; then
        echo "FAIL $name: the outputs differ" >&2
        diff "native.$name" "windows.$name" | head -20 >&2
        status=1
    elif [ "$native_code" != "$windows_code" ]; then
        echo "FAIL $name: exit $native_code natively, $windows_code on Windows" >&2
        status=1
    else
        echo "ok   $name: $(wc -l < "native.$name") lines, exit $native_code"
    fi
}

compare batch batch rooms.jsonl
compare clean-agent clean-agent --length 10.125 --width 8.3333 --height 3.05 --temp 18.5 --altitude 750
compare clean-agent-json clean-agent --length 7 --width 6 --height 2.8 --agent "HFC-125" --json
compare co2 co2 --length 12.5 --width 7.25 --height 4 --hazard "Record Storage (Bulk Paper)" --area 0.25 --opening-height 1.5
compare co2-json co2 --length 10 --width 8 --height 3 --area 0.5 --opening-height 1.2 --json
compare co2-failure co2 --length 1e300 --width 1e300 --height 1e300
cp "$(dirname "$wine_run")/../examples/data-centre.brisane" project.brisane
compare project project project.brisane
compare project-json project project.brisane --json

# Reports: the same text on the same pages (the clock's minute aside) from both builds;
# a build without the report library refuses --pdf up front.
pdf_text() { pdftotext -layout "$1" - | sed -E 's/[0-9]{1,2}:[0-9]{2}/HH:MM/g'; }
same_pdf() {  # NAME ARGS...
    local name=$1 code=0 native_code=0; shift
    "$wine_run" "$windows_exe" "$@" --pdf windows.pdf > pdf.out 2>&1 || code=$?
    "$native_exe" "$@" --pdf native.pdf > /dev/null 2>&1 || native_code=$?
    if [ "$code" != 0 ] || [ "$native_code" != 0 ] || [ ! -s windows.pdf ]; then
        echo "FAIL $name --pdf: exit $code ($native_code natively), $(cat pdf.out)" >&2
        status=1
    elif ! cmp -s <(pdf_text native.pdf) <(pdf_text windows.pdf); then
        echo "FAIL $name --pdf: the reports' texts differ" >&2
        diff <(pdf_text native.pdf) <(pdf_text windows.pdf) | head -20 >&2
        status=1
    else
        echo "ok   $name --pdf: $(pdfinfo windows.pdf | awk '/^Pages:/ { print $2 }') pages, the same text"
    fi
    rm -f windows.pdf native.pdf
}
refused_pdf() {  # NAME ARGS...
    local name=$1 code=0; shift
    "$wine_run" "$windows_exe" "$@" --pdf room.pdf > pdf.out 2>&1 || code=$?
    if [ "$code" != 2 ] || ! grep -q "not available" pdf.out || [ -e room.pdf ]; then
        echo "FAIL $name --pdf: exit $code, $(cat pdf.out)" >&2
        status=1
    else
        echo "ok   $name --pdf refused: $(cat pdf.out)"
    fi
}
if [ "$report" = with-report ]; then
    same_pdf co2 co2 --length 5 --width 4 --height 3
    same_pdf clean-agent clean-agent --length 10 --width 8 --height 3 --agent "HFC-125"
    same_pdf project project project.brisane
else
    refused_pdf co2 co2 --length 5 --width 4 --height 3
    refused_pdf project project project.brisane
fi
exit $status
