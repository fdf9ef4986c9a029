#!/usr/bin/env bash
# The 200 MB update streaming figure: builds the benchmark in the default build
# folder and runs it offscreen. Usage: tools/bench_update_stream.sh [MEGABYTES] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
megabytes="${1:-200}"
build="${2:-build}"
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bench_update_stream >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bench/bench_update_stream" "$megabytes"
