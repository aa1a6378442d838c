#!/usr/bin/env bash
# Installs what building and testing the updater needs on a fresh Debian machine.
# Does nothing when everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config clang clang-format clang-tidy libclang-rt-14-dev
  libxml2-dev libjson-c-dev libicu-dev libsodium-dev libdeflate-dev libfuse3-dev jq
  libgtest-dev libgmock-dev libbenchmark-dev
  xz-utils e2fsprogs util-linux mount procps coreutils gzip tar bsdutils python3-minimal
  qemu-system-x86 linux-image-amd64 busybox-static fdisk mdadm dosfstools smartmontools udev dmsetup mtd-utils sg3-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
