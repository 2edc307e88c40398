#!/usr/bin/env bash
# Fuzzes the product CSV import for SECONDS seconds: builds the libFuzzer target with
# clang and the address and undefined-behaviour sanitizers in build-fuzz/, then runs it
# from the seed files in fuzz/corpus/. New inputs it finds go to build-fuzz/corpus/;
# a crash leaves its input as build-fuzz/crash-* and ends the run with an error.
set -euo pipefail
seconds=${1:?usage: scripts/fuzz-csv.sh SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
command -v clang++ >/dev/null || { echo "clang++ is needed: sudo apt-get install clang" >&2; exit 1; }
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DTAVOLIX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 6 --target fuzz_product_csv
mkdir -p "$build/corpus"
cd "$build"
exec "$build/fuzz/fuzz_product_csv" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
  -artifact_prefix="$build/" "$build/corpus" "$root/fuzz/corpus"
