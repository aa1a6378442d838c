#!/usr/bin/env bash
# Generates a sample appliance, and a sample update for it, inside the appliance sandbox:
#   - the running system's "/etc.defaults/VERSION", "/etc.defaults/velsinfo.conf" and "/initrd";
#   - the system partition: an ext4 image as "/dev/md0" holding the same system files;
#   - the boot partitions: ext2 images as "/dev/velsboot1" (factory) and "/dev/velsboot2";
#   - the volume: an ext4 image as "/dev/md2" mounted at "/volume1";
#   - the update directory "/volume1/upd@te": an xz-compressed tar "hda1.tgz" of a tiny root
#     file system, boot images, "VERSION" and the checksum files.
# Stand-ins replace the tools this machine lacks or that must not really act (reboot).
#
# Usage: make_appliance.sh [--no-update] [--updater PATH] [--running-build N]
#                          [--update-build N] [--unique TEXT] [--update-unique TEXT]
#                          [--md0-mb N] [--volume-mb N] [--boot2-mb N]
#                          [--payload-mb N] [--xz-args ARGS] [--update-zimage-kb N]
#                          [--extract-kb N] [--vm-disks SYS1,SYS2,BOOT]
#   --payload-mb      adds a file of N MB (part random, part repeated text, so that it
#                     compresses about as well as a root file system) to the new root
#   --xz-args         options of the xz that packs "hda1.tgz" (default "-T1")
#   --update-zimage-kb  size of the new "zImage" (default 320000 bytes)
#   --extract-kb      the "extractsize" written into the update's VERSION (default: the
#                     size of the uncompressed root file system)
#   --vm-disks        in the appliance VM: the appliance's own layout on real disks, found by
#                     serial, instead of loop images. The two system disks get partition
#                     tables with the system (1), swap (2) and data (3) partitions, "/dev/md0",
#                     "/dev/md1" and "/dev/md2" being RAID1 over them; the boot disk gets two
#                     vfat partitions, "/dev/velsboot1" (factory, with EFI/boot) and
#                     "/dev/velsboot2", and is "/dev/velsboot" itself.
# Checksum lists ("checksum.vels") are written with the appliance's own "cksum -o 3".
# Every loop device is left attached (the sandbox detaches them when it ends). The devices and
# paths are listed in /tmp/appliance/devices (NAME=loop device lines) for later checks.
set -euo pipefail

if [ "${VELS_SANDBOX:-}" != 1 ] || [ ! -e /.vels-sandbox ]; then
  echo "make_appliance: refusing to run outside the appliance sandbox" >&2
  exit 2
fi

# The tools used here live in the sbin directories too; a caller's minimal PATH may lack them.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

top=$(cd "$(dirname "$0")/../.." && pwd)
standins=$top/tests/standins

with_update=1
updater=
running_build=42661
update_build=42962
unique=vels_x86_demo
update_unique=
md0_mb=64
volume_mb=96
boot2_mb=16
payload_mb=0
xz_args=-T1
zimage_kb=
extract_kb=
vm_disks=
while [ $# -gt 0 ]; do
  case $1 in
    --no-update) with_update=0 ;;
    --updater) updater=$2; shift ;;
    --running-build) running_build=$2; shift ;;
    --update-build) update_build=$2; shift ;;
    --unique) unique=$2; shift ;;
    --update-unique) update_unique=$2; shift ;;
    --md0-mb) md0_mb=$2; shift ;;
    --volume-mb) volume_mb=$2; shift ;;
    --boot2-mb) boot2_mb=$2; shift ;;
    --payload-mb) payload_mb=$2; shift ;;
    --xz-args) xz_args=$2; shift ;;
    --update-zimage-kb) zimage_kb=$2; shift ;;
    --extract-kb) extract_kb=$2; shift ;;
    --vm-disks) vm_disks=$2; shift ;;
    *) echo "make_appliance: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
update_unique=${update_unique:-$unique}

work=/tmp/appliance
mkdir -p "$work"
: >"$work/devices"

# Writes a settings file from KEY VALUE pairs as key="value" lines.
settings() {
  local file=$1
  shift
  mkdir -p "$(dirname "$file")"
  : >"$file"
  while [ $# -gt 1 ]; do
    printf '%s="%s"\n' "$1" "$2" >>"$file"
    shift 2
  done
}

# Makes an image of SIZE MB with file system FS (filled from DIR when given), attaches it to a
# loop device and exposes that as DEVICE. With --vm-disks, makes the file system on the
# partition of the real layout that is DEVICE instead.
image() {
  if [ -n "$vm_disks" ]; then
    vm_image "$@"
    return
  fi
  local device=$1 size=$2 fs=$3 dir=${4:-} name
  name=$(basename "$device")
  truncate -s "${size}M" "$work/$name.img"
  if [ -n "$dir" ]; then
    "mkfs.$fs" -q -F -d "$dir" "$work/$name.img"
  else
    "mkfs.$fs" -q -F "$work/$name.img"
  fi
  local loop
  loop=$(losetup -f --show "$work/$name.img")
  rm -f "$device"
  mkdir -p "$(dirname "$device")"
  mknod -m 0660 "$device" b $((16#$(stat -c %t "$loop"))) $((16#$(stat -c %T "$loop")))
  echo "$name=$loop" >>"$work/devices"
}

# --- The appliance's own layout on the disks of the appliance VM (--vm-disks) -------------

# The block device of the disk with serial SERIAL.
vm_disk() {
  local serial=$1 name tries
  for ((tries = 0; tries < 100; tries++)); do
    while read -r name s; do
      [ "$s" = "$serial" ] && echo "/dev/$name" && return 0
    done < <(lsblk -dn -o NAME,SERIAL)
    udevadm settle
    sleep 0.1
  done
  echo "make_appliance: no disk with serial $serial" >&2
  return 1
}

# Partition N of DISK, once its node is there.
vm_part() {
  local part=$1$2 tries=0
  while [ ! -b "$part" ] && [ $((tries += 1)) -le 100 ]; do
    udevadm settle
    sleep 0.1
  done
  [ -b "$part" ] || { echo "make_appliance: no partition $part" >&2; return 1; }
  echo "$part"
}

# A block node NAME for the device DEV (the names the appliance's kernel gives).
vm_node() {
  rm -f "$1"
  mknod -m 0660 "$1" b $((16#$(stat -c %t "$2"))) $((16#$(stat -c %T "$2")))
}

vm_layout() {
  local sys1 sys2 boot serials
  IFS=, read -r -a serials <<<"$vm_disks"
  [ ${#serials[@]} = 3 ] || { echo "make_appliance: --vm-disks takes SYS1,SYS2,BOOT" >&2; exit 2; }
  sys1=$(vm_disk "${serials[0]}") && sys2=$(vm_disk "${serials[1]}") &&
    boot=$(vm_disk "${serials[2]}") || exit 1
  local d
  for d in "$sys1" "$sys2"; do
    printf 'label: dos\nsize=%sMiB, type=fd\nsize=16MiB, type=fd\nsize=%sMiB, type=fd\n' \
      "$md0_mb" "$volume_mb" | sfdisk -q "$d"
  done
  printf 'label: dos\nsize=8MiB, type=e\nsize=%sMiB, type=e\n' "$boot2_mb" | sfdisk -q "$boot"
  local md n
  for n in 1 2 3; do
    md=/dev/md$((n - 1))
    # The system and swap arrays carry the old superblock format at the end of the partition,
    # the data array the new one, as the appliance makes them.
    mdadm --create "$md" --run --quiet --assume-clean --level=1 --raid-devices=2 \
      --metadata="$([ "$n" = 3 ] && echo 1.2 || echo 0.90)" \
      "$(vm_part "$sys1" $n)" "$(vm_part "$sys2" $n)" || exit 1
    echo "md$((n - 1))=$md" >>"$work/devices"
  done
  mkswap -q /dev/md1 >/dev/null
  local p1 p2
  p1=$(vm_part "$boot" 1) && p2=$(vm_part "$boot" 2) || exit 1
  vm_node /dev/velsboot "$boot"
  vm_node /dev/velsboot1 "$p1"
  vm_node /dev/velsboot2 "$p2"
  printf 'velsboot=%s\nvelsboot1=%s\nvelsboot2=%s\n' "$boot" "$p1" "$p2" >>"$work/devices"
}

# The file system FS of DEVICE (boot partitions: vfat), filled from DIR when given.
vm_image() {
  local device=$1 fs=$3 dir=${4:-}
  case $device in
    /dev/velsboot*)
      mkfs.vfat -n "$(basename "$device" | tr a-z A-Z)" "$device" >/dev/null
      if [ -n "$dir" ]; then
        local mnt=$work/fill
        mkdir -p "$mnt"
        mount -t vfat "$device" "$mnt"
        cp -r "$dir/." "$mnt/"
        umount "$mnt"
      fi
      ;;
    *)
      if [ -n "$dir" ]; then
        "mkfs.$fs" -q -F -d "$dir" "$device"
      else
        "mkfs.$fs" -q -F "$device"
      fi
      ;;
  esac
}

standin() {
  install -D -m 0755 "$standins/$1" "$2"
}

# Writes the checksum list DIR/checksum.vels of the named files of DIR, one "cksum -o 3" line
# each, as the appliance's build does.
checksums() {
  local dir=$1 name
  shift
  : >"$dir/checksum.vels"
  for name in "$@"; do
    (cd "$dir" && /usr/bin/cksum -o 3 "$name") >>"$dir/checksum.vels"
  done
}

# Writes N MB that compress about as well as a root file system: per MB a quarter of fresh
# random text and three quarters of a repeated one.
payload() {
  local file=$1 mb=$2 i
  head -c 589824 /dev/urandom | base64 -w 0 >"$work/payload.seed"
  for ((i = 0; i < mb; i++)); do
    head -c 196608 /dev/urandom | base64 -w 0
    cat "$work/payload.seed"
  done >"$file"
  rm -f "$work/payload.seed"
}

# --- The running system -------------------------------------------------------------------
running_version() {
  settings "$1/etc.defaults/VERSION" majorversion 7 minorversion 1 buildphase 0 \
    productversion 7.1 buildnumber "$running_build" unique "$unique"
  settings "$1/etc.defaults/velsinfo.conf" unique "$unique" os_name VXO supportraid yes \
    support_emmc_boot no support_dual_head no
}
running_version ""
mkdir -p /initrd /etc /usr/vels/bin /usr/vels/sbin
settings /etc/velsinfo.conf runsystemdr no

# The kernel's appliance entries.
mount -t tmpfs -o mode=0755 vels-kernel /proc/sys/kernel
echo "VS-DEMO" >/proc/sys/kernel/vels_hw_version
echo "DEMO0123456" >/proc/sys/kernel/vels_serial
# The install reference count of the boot lock: written "1" and "0", one byte, never read.
printf 0 >/proc/sys/kernel/vels_install_flag

# Tools that must not act for real, or that this machine's versions do not cover.
for tool in /sbin/reboot /sbin/poweroff /sbin/halt; do
  rm -f "$tool"
  standin recorder "$tool"
done
if [ ! -e /usr/local/libexec/cksum.host ]; then
  install -D -m 0755 /usr/bin/cksum /usr/local/libexec/cksum.host
  rm -f /usr/bin/cksum
  standin cksum /usr/bin/cksum
fi

# --- The partitions -----------------------------------------------------------------------
[ -z "$vm_disks" ] || vm_layout
root=$work/md0-root
mkdir -p "$root"/{bin,etc,usr,var,.vels}
running_version "$root"
image /dev/md0 "$md0_mb" ext4 "$root"

boot1=$work/boot1
mkdir -p "$boot1/EFI/boot"
settings "$boot1/GRUB_VER" GRUB_VERSION 1
echo "# boot loader configuration (installed)" >"$boot1/EFI/boot/VelsBootLoader.conf"
image /dev/velsboot1 8 ext2 "$boot1"

boot2=$work/boot2
mkdir -p "$boot2"
head -c 300000 /dev/urandom >"$boot2/zImage"
head -c 200000 /dev/urandom | gzip -c >"$boot2/rd.gz"
head -c 4096 /dev/urandom >"$boot2/vender"
echo "installed boot loader checksum" >"$boot2/grub_cksum.vels"
checksums "$boot2" zImage rd.gz vender grub_cksum.vels
image /dev/velsboot2 "$boot2_mb" ext2 "$boot2"

image /dev/md2 "$volume_mb" ext4
mkdir -p /volume1
mount /dev/md2 /volume1

[ "$with_update" = 1 ] || exit 0

# --- The update ---------------------------------------------------------------------------
upd="/volume1/upd@te"
mkdir -p "$upd"
newroot=$work/newroot
mkdir -p "$newroot"/{bin,etc,usr/lib,var/log,.vels}
settings "$newroot/etc.defaults/VERSION" majorversion 7 minorversion 2 buildphase 0 \
  productversion 7.2 buildnumber "$update_build" unique "$update_unique"
head -c 400000 /dev/urandom >"$newroot/usr/lib/libdemo.so"
echo "#!/bin/sh" >"$newroot/bin/demo" && chmod 755 "$newroot/bin/demo"
[ "$payload_mb" = 0 ] || payload "$newroot/usr/lib/payload.bin" "$payload_mb"
tar -C "$newroot" -cf "$work/hda1.tar" .
rm -rf "$newroot"
# shellcheck disable=SC2086 # the options are words
xz -c $xz_args "$work/hda1.tar" >"$upd/hda1.tgz"
extract_kb=${extract_kb:-$(( ($(stat -c %s "$work/hda1.tar") + 1023) / 1024 ))}

if [ -n "$zimage_kb" ]; then
  head -c $((zimage_kb * 1024)) /dev/urandom >"$upd/zImage"
else
  head -c 320000 /dev/urandom >"$upd/zImage"
fi
head -c 210000 /dev/urandom | gzip -c >"$upd/rd.gz"
head -c 4096 /dev/urandom >"$upd/vender"
echo "new boot loader checksum" >"$upd/grub_cksum.vels"
echo "# boot loader configuration (new)" >"$upd/VelsBootLoader.conf"
settings "$upd/GRUB_VER" GRUB_VERSION 2
mkdir -p "$upd/packages"
echo "demo package" >"$upd/packages/demo.pkg"
settings "$upd/VERSION" unique "$update_unique" majorversion 7 minorversion 2 buildphase 0 \
  productversion 7.2 buildnumber "$update_build" extractsize "$extract_kb" \
  packageextractsize 4 indexdbextractsize 0 velshdpackimgextractsize 0
if [ -n "$updater" ]; then
  install -m 0755 "$updater" "$upd/updater"
fi
# The update's list covers every file it carries.
(cd "$upd" && find . -maxdepth 1 -type f ! -name checksum.vels -printf '%P\n' | sort) >"$work/update.files"
# shellcheck disable=SC2046 # one word per file name
checksums "$upd" $(cat "$work/update.files")
