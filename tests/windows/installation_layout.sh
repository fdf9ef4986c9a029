#!/usr/bin/env bash
# The Windows installation as the update expects it: Brisane.exe and brisane-calc.exe
# beside _internal, which holds the programs, every DLL they load but the system's, the
# platform plugin, the assets and DejaVu Sans; the release package holds the same. Every
# import of every program, DLL and plugin is found in _internal or is one of the system's,
# and the installed brisane-calc.exe, started from another folder with nothing on its
# path, writes a report with the installed logo.
#   installation_layout.sh INSTALLATION_FOLDER RELEASE_PACKAGE
set -euo pipefail
installation=$1
package=$2
wine_run="$(cd "$(dirname "$0")/../.." && pwd)/tools/wine-run.sh"
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

for file in Brisane.exe brisane-calc.exe _internal/Brisane.dll _internal/brisane-calc.dll \
            _internal/Qt6Core.dll _internal/Qt6Gui.dll _internal/Qt6Widgets.dll _internal/Qt6Network.dll \
            _internal/plugins/platforms/qwindows.dll _internal/plugins/imageformats/qico.dll \
            _internal/plugins/tls/qschannelbackend.dll \
            _internal/libstdc++-6.dll _internal/libgcc_s_seh-1.dll _internal/libwinpthread-1.dll \
            _internal/logo.ico _internal/logo.png _internal/DejaVuSans.ttf _internal/DejaVuSans-Bold.ttf; do
    [ -f "$installation/$file" ] || fail "$file is missing"
done
top=$(cd "$installation" && ls | LC_ALL=C sort | tr '\n' ' ')
[ "$top" = "Brisane.exe _internal brisane-calc.exe examples " ] || fail "the folder's top holds: $top"

# The imports, read from each file's PE header.
# Windows matches DLL names without regard to case.
known=$( { ls "$installation/_internal"; ls "$(cat "$BRISANE_WINE_STATE/prefix")/drive_c/windows/system32"; } \
         | tr '[:upper:]' '[:lower:]' | LC_ALL=C sort -u)
unresolved=0
while IFS= read -r -d '' binary; do
    while read -r dll; do
        # API sets are names the system's loader maps to its own DLLs.
        case "$dll" in api-ms-win-*|ext-ms-win-*) continue ;; esac
        if ! grep -qxF "$(echo "$dll" | tr '[:upper:]' '[:lower:]')" <<<"$known"; then
            fail "$(basename "$binary") imports $dll, found neither in _internal nor in the system"
            unresolved=1
        fi
    done < <(x86_64-w64-mingw32-objdump -p "$binary" | awk '/DLL Name:/ { print $3 }')
done < <(find "$installation" -iname '*.dll' -print0 -o -iname '*.exe' -print0)
[ $unresolved = 0 ] && echo "ok   every import of $(find "$installation" -iname '*.dll' -o -iname '*.exe' | wc -l) programs and DLLs is installed or the system's"

listed=$(cmake -E tar tf "$package" | sed 's:/$::' | LC_ALL=C sort)
present=$(cd "$installation" && find . -mindepth 1 | sed 's:^\./::' | LC_ALL=C sort)
[ "$listed" = "$present" ] || { fail "the release package does not hold the installation:"; diff <(echo "$listed") <(echo "$present") | head >&2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
code=0
(cd "$work" && BRISANE_WINE_INSTALLED=1 "$wine_run" "$installation/brisane-calc.exe" co2 --length 5 --width 4 --height 3 \
    --pdf room.pdf > calc.out 2>&1) || code=$?
if [ "$code" != 0 ] || [ ! -s "$work/room.pdf" ]; then
    fail "the installed brisane-calc.exe wrote no report (exit $code): $(cat "$work/calc.out")"
elif [ "$(pdfimages -list "$work/room.pdf" | tail -n +3 | wc -l)" -lt 1 ]; then
    fail "the installed brisane-calc.exe's report has no logo"
else
    echo "ok   the installed brisane-calc.exe writes a report with the logo"
fi
exit $status
