#!/bin/sh
# Builds the benchmarks in build-bench/ and runs them all; prints the figures
# as a markdown table, also left in build-bench/figures.md.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build-bench" -DTUMBLE_BENCHMARKS=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build-bench" -j "$(nproc)" >/dev/null
exec python3 "$root/bench/run_all.py"
