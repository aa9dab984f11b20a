#!/usr/bin/env bash
# Measures the frame table of the renderer: each scene in a real window under Xvfb (1920x1080, or
# RENDER_SIZE), with the software renderer, with OpenGL (llvmpipe under Xvfb) and with the
# renderer the game chooses itself (or the drivers of RENDER_DRIVERS), for every binary given.
#   bash bench/render_table.sh [FRAMES] BINARY [BINARY...]
# Binaries are run in turn for each row, so a before and an after build share the machine's load.
set -u
frames=600
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then frames=$1; shift; fi
[ $# -ge 1 ] || { echo "usage: $0 [FRAMES] BINARY [BINARY...]" >&2; exit 2; }
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
size=${RENDER_SIZE:-1920x1080}
read -r -a drivers <<<"${RENDER_DRIVERS:-software opengl default}"
scenes=("home" "lobby" "level1_1 --players 0 --bots 4" "level3_3 --players 0 --bots 4" "level_boss"
        "level_endless --players 0 --bots 4")
for scene in "${scenes[@]}"; do
  for driver in "${drivers[@]}"; do
    for bin in "$@"; do
      # "default": no renderer named, as a player runs the game.
      named=(env SDL_RENDER_DRIVER="$driver")
      [ "$driver" = default ] && named=(env -u SDL_RENDER_DRIVER)
      # shellcheck disable=SC2086
      # A real X11 window: a dummy video driver left in the environment would measure nothing.
      out=$("${named[@]}" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 ${size}x24" \
            "$bin" --bench render --scene $scene --cutscene off --frames "$frames" \
            --window "$size" --data-dir "$data/$RANDOM" 2>&1)
      frame=$(grep -m1 '^  frame' <<<"$out" | awk '{print $3, "/", $6}')
      draw=$(grep -m1 '^  draw' <<<"$out" | awk '{print $3}')
      present=$(grep -m1 '^  present' <<<"$out" | awk '{print $3}')
      rss=$(grep -m1 '^  memory' <<<"$out" | awk '{print $4}')
      used=$(grep -m1 '^bench render' <<<"$out" | sed 's/.*driver \([a-z0-9]*\).*/\1/')
      printf '%-34s %-9s %-10s frame median/p95 %-16s draw %-7s present %-7s peak RSS %s MB  (%s)\n' \
        "${scene%% *} $size" "$driver" "$(basename "$(dirname "$(dirname "$bin")")")" "$frame" "$draw" \
        "$present" "$rss" "$used"
    done
  done
done
