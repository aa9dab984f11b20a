#!/usr/bin/env bash
# Plays every story level, the boss level and the endless level headless for a stretch of game
# time with bots in the seats, over several seeds, and prints how each run ended, read from the
# game's log lines: won, lost (game over in the endless level), clue caught (the medal waits for a
# press nobody makes), or still running when the frames ran out. A run in which a player's
# balloon was burst by another player's trample or throw says how many times ("2 teammate
# bursts").
#
#   tools/level_outcomes.sh [--game PATH] [--frames N] [--seeds "1 2 3"] [--jobs N]
#                           [--seats "1/3 4/4"] [--scenes "level0 level1_1 ..."] [--keep DIR]
#                           [--bot-skill classic|partner]
#
# Each run has a fresh data directory of its own. Cut-scenes are off: nobody turns the pages of a
# dialogue in a headless run. The table goes to standard output as Markdown; --keep keeps every
# run's log in DIR.
set -euo pipefail

game="build/zephyrkin"
frames=36000
seeds="1 2 3"
jobs=4
seats="1/3 4/4"
scenes="level0 level1_1 level1_2 level1_3 level2_1 level2_2 level2_3 level3_1 level3_2 level3_3 level_boss level_endless"
keep=""
bot_skill=""

while [[ $# -gt 0 ]]; do
  case "$1" in
    --game) game="$2"; shift 2 ;;
    --frames) frames="$2"; shift 2 ;;
    --seeds) seeds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --seats) seats="$2"; shift 2 ;;
    --scenes) scenes="$2"; shift 2 ;;
    --keep) keep="$2"; shift 2 ;;
    --bot-skill) bot_skill="$2"; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    *) echo "level_outcomes: unknown option $1" >&2; exit 2 ;;
  esac
done

[[ -x "$game" ]] || { echo "level_outcomes: no game at $game (build first)" >&2; exit 2; }
work="$(mktemp -d "${TMPDIR:-/tmp}/zk_outcomes.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# One run: scene, people, bots, seed -> "scene people bots seed outcome" in its own result file.
run_one() {
  local scene="$1" people="$2" bots="$3" seed="$4"
  local tag="${scene}_${people}p${bots}b_s${seed}"
  local dir="$work/$tag"
  mkdir -p "$dir/data"
  local skill=()
  [[ -n "$bot_skill" ]] && skill=(--bot-skill "$bot_skill")
  "$game" --headless --scene "$scene" --players "$people" --bots "$bots" --seed "$seed" \
    --frames "$frames" --cutscene off --data-dir "$dir/data" "${skill[@]}" >"$dir/log" 2>&1 || true
  local outcome="still running"
  if grep -q "BaseLevel complete, is_win: true" "$dir/log"; then
    outcome="won"
    grep -q "BaseLevel complete, is_win: false" "$dir/log" && outcome="lost, then won in the same frame"
  elif grep -q "BaseLevel complete, is_win: false" "$dir/log"; then
    outcome="lost"
  elif grep -q "LevelEndless complete_endless" "$dir/log"; then
    outcome="game over"
  elif grep -q "BaseLevel displayClueMedal" "$dir/log"; then
    outcome="clue caught"
  fi
  # A balloon of a player burst by another player, trampled or hit by a throw.
  local bursts
  bursts=$(grep -c "Player burst by teammate" "$dir/log" || true)
  [[ "$bursts" -gt 0 ]] && outcome+=" ($bursts teammate bursts)"
  echo "$scene $people $bots $seed $outcome" >"$dir/result"
}
export -f run_one
export game frames work bot_skill

for scene in $scenes; do
  for s in $seats; do
    for seed in $seeds; do echo "$scene ${s%/*} ${s#*/} $seed"; done
  done
done | xargs -P "$jobs" -n 4 bash -c 'run_one "$@"' _

echo "| scene | seats (people/bots) | $(for seed in $seeds; do printf 'seed %s | ' "$seed"; done)"
echo "|---|---|$(for _ in $seeds; do printf -- '---|'; done)"
for scene in $scenes; do
  for s in $seats; do
    row="| $scene | ${s%/*}/${s#*/} |"
    for seed in $seeds; do
      r="$work/${scene}_${s%/*}p${s#*/}b_s${seed}/result"
      row+=" $( [[ -f "$r" ]] && cut -d' ' -f5- "$r" || echo "no result" ) |"
    done
    echo "$row"
  done
done

if [[ -n "$keep" ]]; then
  mkdir -p "$keep"
  for d in "$work"/*/; do cp "$d/log" "$keep/$(basename "$d").log"; done
fi
