#!/usr/bin/env bash
# The batch figure of the program itself: writes a file of user-like rooms (see
# bench/bench_batch.cpp) and times `brisane-calc batch FILE > /dev/null` RUNS times,
# printing rooms per second and peak memory of each run and their medians.
# Usage: tools/bench_batch.sh [ROOMS] [RUNS] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
rooms="${1:-1000000}"
runs="${2:-5}"
build="${3:-build}"
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bench_batch brisane-calc >/dev/null
file="$(mktemp --suffix=.jsonl)"
trap 'rm -f "$file" "$file.time"' EXIT
"$build/bench/bench_batch" --write-rooms="$file" --rooms="$rooms"
rates=() memories=()
for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %M' -o "$file.time" "$build/tools/brisane_calc/brisane-calc" batch "$file" >/dev/null
    read -r seconds kib < "$file.time"
    rate=$(awk -v n="$rooms" -v s="$seconds" 'BEGIN { printf "%d", n / s }')
    echo "run: ${seconds} s, ${rate} rooms/s, max RSS ${kib} KiB"
    rates+=("$rate") memories+=("$kib")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "median of $runs runs over $rooms rooms: $(median "${rates[@]}") rooms/s, max RSS $(median "${memories[@]}") KiB"
