#!/usr/bin/env bash
# Sets up the machine, builds, and runs one whole update of a generated sample appliance inside
# the appliance sandbox: prints the progress file as it changes, the update log, the updater's
# syslog lines and its exit status (which is also this script's).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
build=${BUILD_DIR:-$top/build}
# Built quietly: only the demo is shown. On failure the build's messages are shown without
# the progress lines, and the whole log stays beside the build.
mkdir -p "$build"
log=$build/demo-build.log
echo "demo: building into $build (a few minutes the first time)"
if ! BUILD_DIR=$build bash "$top/scripts/build.sh" "$@" >"$log" 2>&1; then
  grep -Ev '^\[[0-9]+/[0-9]+\] ' "$log" >&2 || true
  echo "demo: the build failed (whole log: $log)" >&2
  exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "demo: the appliance sandbox needs root (run it as root: bash scripts/demo.sh)" >&2
  exit 1
fi
exec "$build/tests/sandbox/vels-sandbox" --strict -- \
  bash "$top/tests/road/demo.sh" "$build/updater/updater"
