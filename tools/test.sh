#!/usr/bin/env bash
# Installs what is missing, builds Zephyrkin and runs every test: a release build with warnings as
# errors, then the same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_deps.sh
jobs=${ZK_JOBS:-$(nproc 2>/dev/null || echo 2)}

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

echo "== release build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure

if [ "${ZK_SKIP_SANITIZE:-0}" != "1" ]; then
  echo "== sanitizer build"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZK_WERROR=ON -DZK_SANITIZE=ON \
    -DZK_BUILD_BENCH=OFF >/dev/null
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan -j "$jobs" --output-on-failure
fi
