#!/usr/bin/env bash
# Installs what is missing, builds Zephyrkin and runs every test twice: a release build with g++
# and warnings as errors, then a build with clang 14 (also warnings as errors) under
# AddressSanitizer and UndefinedBehaviorSanitizer. The two builds cover both compilers.
#   ZK_JOBS=N             parallel jobs (default: the number of cores)
#   ZK_SKIP_SANITIZE=1    only the release build
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_deps.sh
jobs=${ZK_JOBS:-$(nproc 2>/dev/null || echo 2)}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
start=$SECONDS

echo "== release build (g++)"
CC=gcc CXX=g++ cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure
echo "== release build done after $((SECONDS - start)) s"

if [ "${ZK_SKIP_SANITIZE:-0}" != "1" ]; then
  echo "== sanitizer build (clang 14)"
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZK_WERROR=ON \
    -DZK_SANITIZE=ON -DZK_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
  cmake --build build-clang -j "$jobs"
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-clang -j "$jobs" --output-on-failure
  echo "== sanitizer build done after $((SECONDS - start)) s"
fi
