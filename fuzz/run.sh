#!/usr/bin/env bash
# Builds the decodeBmp fuzzer in build-fuzz/ and fuzzes for a bounded time.
#   fuzz/run.sh [seconds] [workers]      defaults: 60 seconds, 1 worker
# Starts from fuzz/corpus, fuzz/seeds, fuzz/crashes and, if present, the BMP suite
# beside the project; all of these are only read. New inputs go to a temporary
# folder, and any failing input is kept in a temporary artifact folder, whose
# path is printed. Exits non-zero if an input failed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
workers=${2:-1}

cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTUMBLE_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target decode_bmp_fuzzer >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/tumble-fuzz.XXXXXX")
mkdir "$work/corpus" "$work/artifacts"
inputs=(fuzz/corpus fuzz/seeds fuzz/crashes)
suite=../shared/bmpsuite
for folder in g q b x; do
  if [ -d "$suite/$folder" ]; then inputs+=("$suite/$folder"); fi
done

# 256 KiB holds the widest row the decoder accepts (32768 pixels of 32 bits);
# longer inputs only make each run slower. Pictures are decoded row by row, and
# whole only up to 16M pixels (48 MiB, every byte written), so no single block
# need be larger than 512 MiB, and memory used stays held to 2 GiB.
options=(-max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 -max_len=262144
  -artifact_prefix="$work/artifacts/" -print_final_stats=1)
if [ "$workers" -gt 1 ]; then options+=(-fork="$workers"); fi

status=0
build-fuzz/fuzz/decode_bmp_fuzzer "${options[@]}" "$work/corpus" "${inputs[@]}" || status=$?
if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/artifacts")" ]; then
  echo "fuzz: failing inputs in $work/artifacts (copy them to fuzz/crashes once fixed)" >&2
  exit 1
fi
echo "fuzz: no failures; new inputs in $work/corpus"
