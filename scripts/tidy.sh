#!/usr/bin/env bash
# Runs clang-tidy with the committed .clang-tidy over the project's sources, tests and benchmarks,
# as BUILD_DIR (default build/) compiles them; fails on any finding.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cd "$top"
if [ ! -f "$build/compile_commands.json" ]; then
  BUILD_DIR=$build bash scripts/build.sh
fi
ours="^$top/(core|hardware|cluster|vault|updater|tests|bench)/"
# run-clang-tidy names every file it starts and clang-tidy counts the warnings it hid; only the
# findings are worth showing (without the colours it always asks for).
set +e
run-clang-tidy -p "$build" -j"$(nproc)" -quiet -header-filter="$ours" "$ours" 2>&1 |
  sed -E $'s/\x1b\\[[0-9;]*m//g' |
  grep -Ev '^(clang-tidy(-[0-9]+)? |[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|Suppressed [0-9]+ warnings|Use -header-filter=|Use -system-headers)'
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  echo "tidy: findings above" >&2
  exit 1
fi
