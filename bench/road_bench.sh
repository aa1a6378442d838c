#!/usr/bin/env bash
# Whole-update measurement: one full update of a generated appliance per payload size, each in a
# fresh appliance sandbox, set beside the raw work the update cannot avoid (decompressing the
# same archive with xz, copying the boot images, the payload's checksum, sync) and the waits
# the road prescribes (5 s before the boot images are read back for verification).
#
#   bash bench/road_bench.sh [BUILD_DIR] [PAYLOAD_MB...]      (default: build/, 64 512)
#
# Reported per size: the updater's wall time, its own peak memory (VmHWM of the updater process,
# sampled while it runs) and the peak of the whole tree it waited for (GNU time's maximum
# resident set size, which includes xz), and the raw figures. The updater's own peak must not
# grow with the payload. "cksum" is the test stand-in of the appliance's tool (zlib's CRC in
# Python), so its figure is only a bound. Not part of the test run: it takes a few minutes and about 3 GB of
# memory for the 512 MB case (the sandbox keeps every image in memory).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" != --one ]; then
  build=$(cd "${1:-$top/build}" && pwd)
  [ $# -gt 0 ] && shift
  sizes=("$@")
  [ ${#sizes[@]} -gt 0 ] || sizes=(64 512)
  if [ "$(id -u)" -ne 0 ]; then
    echo "road_bench: the appliance sandbox needs root" >&2
    exit 1
  fi
  printf '%-8s %-8s | %-9s %-12s %-12s | %-7s %-7s %-7s %-7s %-7s %-7s | %-9s\n' \
    payload archive updater "own peak" "tree peak" xz "xz peak" cp cksum sync waits "raw+waits"
  printf '%-8s %-8s | %-9s %-12s %-12s | %-7s %-7s %-7s %-7s %-7s %-7s | %-9s\n' \
    MB MB s KB KB s KB s s s s s
  for mb in "${sizes[@]}"; do
    "$build/tests/sandbox/vels-sandbox" --strict -- bash "$0" --one "$build" "$mb"
  done
  exit 0
fi

# --- Inside the sandbox: one size -----------------------------------------------------------
build=$2
mb=$3
upd="/volume1/upd@te"
# Room for the new root file system on the system partition (the space check asks for its
# size plus 10 MB), and on the volume for the archive, the decompressed payload and the raw
# decompression done first.
md0_mb=$((mb + mb / 8 + 48))
volume_mb=$((mb * 2 + 96))
bash "$top/tests/road/make_appliance.sh" --updater "$build/updater/updater" \
  --payload-mb "$mb" --xz-args "-T0 --block-size=64MiB -1" \
  --md0-mb "$md0_mb" --volume-mb "$volume_mb" >/dev/null
archive_mb=$(($(stat -c %s "$upd/hda1.tgz") / 1048576))

# Runs a command; its seconds and peak KB ("%e %M" of GNU time) are in /tmp/bench.time.
timed() {
  /usr/bin/time -f '%e %M' -o /tmp/bench.time "$@"
}

# The raw work, on the same partitions.
sync
timed sh -c "/usr/bin/xz -cd '$upd/hda1.tgz' >/volume1/raw.tar"
read -r t_xz m_xz </tmp/bench.time
start=$(date +%s.%N)
sync
t_sync=$(echo "$(date +%s.%N) - $start" | bc)
timed sh -c "cd /volume1 && /usr/bin/cksum -o 3 raw.tar >/dev/null"
read -r t_cksum _ </tmp/bench.time
rm -f /volume1/raw.tar
mkdir -p /volume1/raw.cp
# The road copies the images three times: the backup, the install, the migration copy.
timed sh -c "for i in 1 2 3; do cp -f '$upd'/zImage '$upd'/rd.gz '$upd'/vender \
  '$upd'/grub_cksum.vels /volume1/raw.cp/; done; sync"
read -r t_cp _ </tmp/bench.time
rm -rf /volume1/raw.cp
sync

# The update, with the updater's own high-water mark sampled while it runs.
rm -f /tmp/update.progress
/usr/bin/time -f '%e %M' -o /tmp/bench.updater "$upd/updater" >/dev/null 2>&1 &
timer=$!
own=0
while kill -0 "$timer" 2>/dev/null; do
  child=$(cat "/proc/$timer/task/$timer/children" 2>/dev/null || true)
  for pid in $child; do
    hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    if [ -n "$hwm" ] && [ "$hwm" -gt "$own" ]; then own=$hwm; fi
  done
  sleep 0.02
done
status=0
wait "$timer" || status=$?
read -r t_upd m_tree </tmp/bench.updater
if [ "$status" -ne 0 ] || ! grep -q '^R:0:' /tmp/update.progress; then
  echo "road_bench: the update of $mb MB failed (status $status, progress" \
    "[$(cat /tmp/update.progress)])" >&2
  exit 1
fi

waits=5
raw=$(printf "%.2f" "$(echo "$t_xz + $t_sync + $t_cksum + $t_cp + $waits" | bc)")
printf '%-8s %-8s | %-9s %-12s %-12s | %-7s %-7s %-7s %-7s %-7s %-7s | %-9s\n' \
  "$mb" "$archive_mb" "$t_upd" "$own" "$m_tree" "$t_xz" "$m_xz" "$t_cp" "$t_cksum" \
  "$(printf '%.2f' "$t_sync")" "$waits" "$raw"
