#!/usr/bin/env bash
# Lays out the Windows installation of a build and makes both ways of delivering it: the
# release package (the ZIP of the installation folder, which brisane-release signs and
# the self-update unpacks) and the installer of the first install (NSIS).
#   package.sh BUILD_DIR VERSION OUT_DIR
# leaves OUT_DIR/Brisane (the installation), OUT_DIR/Brisane-VERSION-windows.zip and
# OUT_DIR/Brisane-Setup-VERSION.exe.
set -euo pipefail
build=$1
version=$2
out=$3
script="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/brisane.nsi"
command -v makensis >/dev/null || { echo "package.sh: makensis is missing (Debian package nsis)" >&2; exit 1; }
command -v zip >/dev/null || { echo "package.sh: zip is missing (Debian package zip)" >&2; exit 1; }

mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -rf "$out/Brisane" "$out/Brisane-$version-windows.zip" "$out/Brisane-Setup-$version.exe"
cmake --install "$build" --prefix "$out/Brisane" --strip >/dev/null
# The package's root is the installation folder's: Brisane.exe and _internal at the top.
(cd "$out/Brisane" && zip -q -r -X "$out/Brisane-$version-windows.zip" -- *)
# BRISANE_INSTALLER_COMPRESSOR=zlib packs faster than LZMA, for tests.
makensis -V2 -DVERSION="$version" -DSTAGING="$out/Brisane" -DOUTFILE="$out/Brisane-Setup-$version.exe" \
    ${BRISANE_INSTALLER_COMPRESSOR:+-DCOMPRESSOR=$BRISANE_INSTALLER_COMPRESSOR} "$script" >/dev/null
