#!/usr/bin/env bash
# The full disk enumeration of 24 disks (6 SATA, 18 SCSI) in one boot of the appliance VM: the
# first live enumeration after boot (cold), then Google Benchmark's figures for the live
# enumeration, the enumeration through the cache file, and `lsblk -J -O` on the same disks.
#
#   bash bench/disk_enum_vm_bench.sh [BUILD_DIR]      (default: build/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
args=()
for i in $(seq 1 24); do
  if [ "$i" -le 6 ]; then bus=sata; else bus=scsi; fi
  args+=(--disk "bus=$bus,size=16M,model=VELS BENCH $i,serial=VBENCH-$(printf %04d "$i"),fw=B$i")
done
exec "$build/tests/vm/vels-vm" "${args[@]}" --timeout 900 -- \
  "$build/bench/disk_enum_bench" --benchmark_repetitions=1 --cold
