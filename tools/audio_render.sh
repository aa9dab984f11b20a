#!/bin/bash
# Renders the sound of a few sessions with --audio-out and prints their levels per second:
# the home screen, level 1-2 with four bots and the boss level, 20 s of game time each.
#   tools/audio_render.sh [BINARY] [OUT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/zephyrkin}
out=${2:-$(mktemp -d)}
mkdir -p "$out"
run() {
  local name=$1; shift
  local data; data=$(mktemp -d)
  "$bin" --headless --frames 1200 --seed 1 --cutscene off --data-dir "$data" --audio-out "$out/$name.wav" "$@" \
    > "$out/$name.log" 2>&1
  rm -rf "$data"
  /usr/bin/python3 "$here/audio_levels.py" "$out/$name.wav"
}
run home --scene home
run level1_2 --scene level1_2 --players 0 --bots 4
run boss --scene level_boss --players 0 --bots 4
echo "renders and logs in $out"
