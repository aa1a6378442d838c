#!/usr/bin/env bash
# Start-up of parallel appliance sandboxes: N sandboxes at once (default 30), each making an
# ext2 image, attaching it to a loop device, mounting it, writing a file and leaving again.
# Reports the wall time from the first start to the last end, over ROUNDS rounds (default 3),
# and checks that no loop device stays attached afterwards.
#
#   bash bench/sandbox_bench.sh [BUILD_DIR] [N] [ROUNDS]      (as root)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
n=${2:-30}
rounds=${3:-3}
sandbox="$build/tests/sandbox/vels-sandbox"
if [ "$(id -u)" -ne 0 ]; then
  echo "sandbox_bench: the appliance sandbox needs root" >&2
  exit 1
fi
one='set -e; truncate -s 8M /tmp/b.img; mkfs.ext2 -q -F /tmp/b.img; mkdir -p /mnt/b
mount -o loop /tmp/b.img /mnt/b; echo "$0" > /mnt/b/id; umount /mnt/b'
loops_before=$(losetup -a | wc -l)
for r in $(seq "$rounds"); do
  start=$(date +%s.%N)
  pids=()
  for i in $(seq "$n"); do
    "$sandbox" --strict -- sh -c "$one" "$i" &
    pids+=($!)
  done
  failed=0
  for p in "${pids[@]}"; do wait "$p" || failed=$((failed + 1)); done
  end=$(date +%s.%N)
  printf 'round %d: %d sandboxes, %d failed, %.2f s\n' "$r" "$n" "$failed" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
done
sleep 0.5
loops_after=$(losetup -a | wc -l)
echo "loop devices attached: before $loops_before, after $loops_after"
