#!/bin/sh
# Builds the message reader's fuzz harness with clang and runs it for $1 seconds (default 60).
set -e
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${TMPDIR:-/tmp}/zk_net_fuzz
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I"$root" \
  "$root/tests/network/fuzz/net_message_fuzz.cpp" "$root/network/net_message.cpp" "$root/network/room_data.cpp" "$root/engine/core/log.cpp" \
  -lfmt -o "$out/net_message_fuzz"
"$out/net_message_fuzz" -max_total_time="${1:-60}" -max_len=4096 "$out/corpus" "$root/tests/network/fuzz/seeds"
