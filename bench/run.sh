#!/usr/bin/env bash
# Builds the benchmarks in build-bench/ and runs them all; prints the figures
# as a markdown table, also left in build-bench/figures.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/packages.sh"
need_packages "${BUILD_PACKAGES[@]}" "${XVFB_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"

cmake -S "$root" -B "$root/build-bench" -DTUMBLE_BENCHMARKS=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build-bench" -j "$(nproc)" >/dev/null
exec python3 "$root/bench/run_all.py"
