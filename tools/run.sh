#!/usr/bin/env bash
# Installs what is missing, builds Zephyrkin and starts it. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target zephyrkin
exec ./build/zephyrkin "$@"
