#!/usr/bin/env bash
# Installs every Debian package Zephyrkin needs to build, run and test (g++ 12 and clang 14).
# Safe to run again: it only installs what is missing, and runs apt-get update at most once.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ninja-build clang-format
  clang-14 libclang-rt-14-dev llvm-14
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev
  librsvg2-dev libcairo2-dev libfontconfig-dev fonts-wqy-microhei
  nlohmann-json3-dev libfmt-dev libboost-dev libenet-dev libstb-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libsimdjson-dev zlib1g-dev libqrencode-dev
  timgm6mb-soundfont
  desktop-file-utils appstream librsvg2-bin
  xvfb xauth
)
# `tools/install_deps.sh --package` adds what tools/package.sh needs.
if [ "${1:-}" = "--package" ]; then
  PACKAGES+=(debhelper dpkg-dev lintian)
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install_deps: all packages present"
  exit 0
fi

echo "install_deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
