#!/usr/bin/env bash
# The self-update of a Windows installation under Wine, end to end: the real window
# (update_end_to_end.cpp) checks a manifest signed by brisane-release on a loopback HTTPS
# server with a test authority, downloads, verifies and unpacks the next version's
# package, and hands over to update.bat, which Wine's cmd.exe runs: the folder is swapped
# and the next version's Brisane.exe starts from it. A tampered package is refused and
# leaves the installation as it was.
#   update_end_to_end.sh TEST_EXE INSTALLATION NEXT_PROGRAM_DLL NEXT_VERSION NATIVE_BUILD_DIR
set -euo pipefail
test_exe=$1
installation=$2
next_program=$3
next_version=$4
native=$5
wine_run="$(cd "$(dirname "$0")/../.." && pwd)/tools/wine-run.sh"
release=$native/tools/brisane_release/brisane-release
server=$native/tests/update/tls-file-server
for tool in "$release" "$server"; do
    [ -x "$tool" ] || { echo "no native $(basename "$tool") at $tool: build the default preset first" >&2; exit 1; }
done

work=$(mktemp -d)
server_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
windows_path() { echo "Z:${1//\//\\}"; }

# The next version's package: the installation with the next version's program.
mkdir -p "$work/next" "$work/served"
cp -r "$installation/." "$work/next"
cp "$next_program" "$work/next/_internal/Brisane.dll"
(cd "$work/next" && zip -q -r -X "$work/served/update.zip" -- *)
# The same package with one byte changed in its middle.
cp "$work/served/update.zip" "$work/served/tampered.zip"
size=$(stat -c %s "$work/served/update.zip")
printf 'X' | dd of="$work/served/tampered.zip" bs=1 seek=$((size / 2)) conv=notrunc status=none
: > "$work/served/version.json"
: > "$work/served/tampered.json"

public_key=$("$release" keygen "$work/maker.key")
# The server serves the folder's files as they are when asked for.
mkfifo "$work/server-input"
"$server" "$work/served" < "$work/server-input" > "$work/server-output" &
server_pid=$!
exec 7>"$work/server-input"
for _ in $(seq 1 100); do [ -s "$work/server-output" ] && break; sleep 0.1; done
read -r port ca_file < "$work/server-output"
base="https://127.0.0.1:$port"
"$release" sign "$work/served/update.zip" --version "$next_version" --url "$base/update.zip" \
    --key "$work/maker.key" > "$work/served/version.json"
"$release" sign "$work/served/update.zip" --version "$next_version" --url "$base/tampered.zip" \
    --key "$work/maker.key" > "$work/served/tampered.json"

"$wine_run" --make-prefix "$work/wine-state"
export BRISANE_WINE_STATE="$work/wine-state"
trap '"$wine_run" --remove-prefix "$work/wine-state"; cleanup' EXIT
export BRISANE_TEST_PUBLIC_KEY=$public_key BRISANE_TEST_CA_FILE=$(windows_path "$ca_file")
export BRISANE_TEST_PACKAGE_SIZE=$size QT_QPA_PLATFORM=offscreen

status=0
# installation_listing FOLDER: every entry with a digest of each file.
installation_listing() {
    (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | while read -r entry; do
        if [ -d "$entry" ]; then echo "dir  $entry"; else echo "file $entry $(sha256sum < "$entry" | cut -c1-16)"; fi
    done)
}

# A tampered package: refused, the installation unchanged.
cp -r "$installation" "$work/refusing"
installation_listing "$work/refusing" > "$work/before"
(cd "$work/refusing" && BRISANE_TEST_MANIFEST_URL="$base/tampered.json" \
    "$wine_run" "$test_exe" --gtest_filter='*RefusesATamperedPackage*') || status=1
installation_listing "$work/refusing" > "$work/after"
if cmp -s "$work/before" "$work/after"; then
    echo "ok   the installation is unchanged after the tampered package"
else
    echo "FAIL: the tampered package changed the installation:" >&2
    diff "$work/before" "$work/after" | head -20 >&2
    status=1
fi

# The real package: handed over, swapped, and the next version started.
cp -r "$installation" "$work/updating"
(cd "$work/updating" && BRISANE_TEST_MANIFEST_URL="$base/version.json" \
    "$wine_run" "$test_exe" --gtest_filter='*HandsOverToCmd*') || status=1
for _ in $(seq 1 300); do [ -s "$work/updating/started.txt" ] && break; sleep 0.1; done
# update.bat deletes itself as its last command, after the start.
for _ in $(seq 1 50); do [ -e "$work/updating/update.bat" ] || break; sleep 0.1; done
started=$(cat "$work/updating/started.txt" 2>/dev/null || echo "nothing")
if [ "$started" = "started $next_version from Brisane.exe" ]; then
    echo "ok   $started"
else
    echo "FAIL: the next version did not start from the swapped folder: $started" >&2
    status=1
fi
rm -f "$work/updating/started.txt"
installation_listing "$work/next" > "$work/expected"
installation_listing "$work/updating" > "$work/updated"
if cmp -s "$work/expected" "$work/updated"; then
    echo "ok   the folder holds the next version and nothing of the update's own files"
else
    echo "FAIL: the updated folder differs from the next version's:" >&2
    diff "$work/expected" "$work/updated" | head -20 >&2
    status=1
fi
exit $status
