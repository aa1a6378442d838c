#!/usr/bin/env bash
# Runs one whole update of a generated sample appliance (make_appliance.sh) with the updater
# given as the first argument. Inside the appliance sandbox only (scripts/demo.sh starts it).
# Prints the progress file each time it changes, then the update log, the updater's syslog
# lines and its exit status; exits with that status.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
updater=${1:?usage: demo.sh PATH-TO-UPDATER}

bash "$here/make_appliance.sh" --updater "$updater"
upd="/volume1/upd@te"

echo "== Sample appliance"
echo "system partition /dev/md0, boot partitions /dev/velsboot1 /dev/velsboot2,"
echo "volume /volume1 ($(df -h --output=size /volume1 | tail -1 | tr -d ' ')), running system:"
sed 's/^/    /' /etc.defaults/VERSION
echo "== Update directory $upd"
ls -l "$upd" | tail -n +2 | sed 's/^/    /'

echo "== Running $upd/updater"
rm -f /tmp/update.progress
"$upd/updater" &
pid=$!
last=
show_progress() {
  local now
  now=$(cat /tmp/update.progress 2>/dev/null || true)
  if [ -n "$now" ] && [ "$now" != "$last" ]; then
    printf 'progress: [%s]\n' "$now"
    last=$now
  fi
}
while kill -0 "$pid" 2>/dev/null; do
  show_progress
  sleep 0.05
done
status=0
wait "$pid" || status=$?
show_progress

echo "== /var/log/velsupdate.log"
sed 's/^/    /' /var/log/velsupdate.log 2>/dev/null || echo "    (none)"
echo "== syslog lines of the updater"
# Let the syslog stand-in catch up with the last messages.
sleep 0.2
grep ' updater' /var/log/sandbox-syslog | sed 's/^/    /' || echo "    (none)"
echo "== What the update left on the disks"
show_partition() { # device, title
  local mnt
  mnt=$(mktemp -d /tmp/demo-view.XXXXXX)
  if mount -o ro "$1" "$mnt" 2>/dev/null; then
    echo "  $2 ($1):"
    (cd "$mnt" && find . -mindepth 1 -not -path './lost+found*' | sort | sed 's/^/    /')
    umount "$mnt"
  fi
  rmdir "$mnt"
}
show_partition /dev/velsboot2 "boot partition"
show_partition /dev/velsboot1 "factory partition"
echo "  volume /volume1:"
(cd /volume1 && find . -maxdepth 1 -mindepth 1 -not -name lost+found | sort | sed 's/^/    /')
[ -f /volume1/checksum.vels ] && sed 's/^/    checksum.vels: /' /volume1/checksum.vels
echo "== exit status: $status"
exit "$status"
