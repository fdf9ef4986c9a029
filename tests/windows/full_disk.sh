#!/usr/bin/env bash
# A full disk under Windows, run under Wine: the real update.bat, run by Wine's own cmd.exe on a
# file system with no space left, still swaps the installation (renames need none), and the
# atomic writer, refused a write there, leaves no temporary file. Wine's server opens the files,
# so it runs with a prefix of its own inside a mount namespace of its own that holds the small
# file systems.
#   full_disk.sh LAUNCHER_EXE MARKER_EXE ATOMIC_TESTS_EXE
set -euo pipefail
if [ "${1:-}" != --inside ]; then
    unshare -m true 2>/dev/null || { echo "SKIP: unshare -m is not available here (it needs root)"; exit 77; }
    exec unshare -m "$0" --inside "$@"
fi
shift
launcher=$1
marker=$2
atomic_tests=$3
wine_run="$(cd "$(dirname "$0")/../.." && pwd)/tools/wine-run.sh"

work=$(mktemp -d)
export BRISANE_WINE_STATE=$work/state
cleanup() {
    "$wine_run" --remove-prefix "$BRISANE_WINE_STATE" || true
    umount "$work/handover" "$work/writer" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mount --make-rprivate /
"$wine_run" --make-prefix "$BRISANE_WINE_STATE"

# Fills the file system that holds FOLDER to its last byte.
fill() {
    head -c 64M /dev/zero > "$1/filler" 2>/dev/null || true
    local free
    free=$(df --output=avail -k "$1" | tail -1)
    [ "$free" -eq 0 ] || { echo "FAIL: $free KiB still free on $1" >&2; exit 1; }
}

status=0

# The hand-over: an installation with its update staged and the script written, then the disk
# filled.
mkdir -p "$work/handover"
mount -t tmpfs -o size=1m tmpfs "$work/handover"
inst=$work/handover
mkdir -p "$inst/_internal" "$inst/temp_update/_internal/sub"
cp "$marker" "$inst/Brisane.exe"
echo "old asset" > "$inst/_internal/logo.png"
cp "$marker" "$inst/temp_update/Brisane.exe"
echo "new asset" > "$inst/temp_update/_internal/logo.png"
echo "deep" > "$inst/temp_update/_internal/sub/deep.txt"
echo "zip" > "$inst/update.zip"
(cd "$inst" && "$wine_run" "$launcher" --script-only)
fill "$inst"
(cd "$inst" && "$wine_run" cmd /c update.bat > /dev/null 2>&1) || true
for _ in $(seq 1 300); do [ -e "$inst/update.bat" ] || break; sleep 0.1; done
rm -f "$inst/filler" "$inst/started.txt"
(cd "$inst" && "$wine_run" Brisane.exe) || true
got=$(cd "$inst" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
wanted="./Brisane.exe ./_internal ./_internal/logo.png ./_internal/sub ./_internal/sub/deep.txt ./started.txt "
if [ "$got" = "$wanted" ] && [ "$(cat "$inst/_internal/logo.png")" = "new asset" ]; then
    echo "ok   Wine cmd.exe on a full disk: the new installation whole, and it starts"
else
    echo "FAIL Wine cmd.exe on a full disk left: $got" >&2
    status=1
fi

# The atomic writer: an old report, the disk filled, a replacement refused.
mkdir -p "$work/writer"
mount -t tmpfs -o size=256k tmpfs "$work/writer"
mkdir "$work/writer/reports"
echo -n "old report" > "$work/writer/reports/report.pdf"
fill "$work/writer"
if BRISANE_FULL_DISK_FOLDER="Z:${work//\//\\}\\writer\\reports" WINEDEBUG=-all \
    "$wine_run" "$atomic_tests" --gtest_also_run_disabled_tests \
    --gtest_filter='AtomicFileWindowsOnAFullDisk.*' > "$work/writer.log" 2>&1; then
    echo "ok   the Windows writer on a full disk: refused, the old report kept, no temporary file"
else
    cat "$work/writer.log" >&2
    status=1
fi
exit $status
