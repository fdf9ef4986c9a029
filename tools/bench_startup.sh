#!/usr/bin/env bash
# Start-up figure: the installed program against a bare Qt window of the same size
# and style, on one Xvfb display (Debian's xvfb), in alternation. Build with the
# default preset first.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${BUILD_DIR:-$here/build}" && pwd)"
runs="${RUNS:-20}"
cmake --build "$build" --target Brisane brisane-cmd bench_bare_window startup_waiter >/dev/null
install_dir="$(mktemp -d)"
trap 'if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; rm -rf "$install_dir"' EXIT
cmake --install "$build" --prefix "$install_dir" >/dev/null
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
DISPLAY="$display" "$build/bench/startup_waiter" "$runs" "$install_dir" "$install_dir/Brisane.exe" \
    "$install_dir" "$build/bench/bench_bare_window"
