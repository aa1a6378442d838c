#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds
# (default 20) on its seed corpus. A crash fails the run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
build=$top/build-fuzz
CC=clang CXX=clang++ BUILD_DIR=$build bash "$top/scripts/build.sh" -DVELS_FUZZ=ON \
  -DVELS_TESTS=OFF -DVELS_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
shopt -s nullglob
for src in "$top"/fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  corpus=$top/fuzz/corpus/$name
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "fuzz: $name for ${seconds}s"
  "$build/fuzz/$name" -max_total_time="$seconds" -print_final_stats=0 -close_fd_mask=3 "$work" \
    >"$build/$name.log" 2>&1 || { tail -50 "$build/$name.log"; rm -rf "$work"; exit 1; }
  rm -rf "$work"
done
