#!/usr/bin/env bash
# Builds the Debian package of the game: a release build of the `zephyrkin` target in
# build-package/ (or $1), then `cpack -G DEB`. Prints the path of the .deb.
#   tools/package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
jobs=${ZK_JOBS:-$(nproc 2>/dev/null || echo 2)}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZK_BUILD_TESTS=OFF -DZK_BUILD_BENCH=OFF \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs" --target zephyrkin
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/zephyrkin_*.deb
