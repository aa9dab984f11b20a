#!/usr/bin/env bash
# The web build in a real browser: Debian's chromium, headless, driven by playwright-core, against
# a native `zephyrkin --host` that serves the page on its room port (loopback only).
#   1. the page loads from the host, shows the home screen, joins the host's room by the address
#      that served it, and plays a level (level2_1) to its end by the bot rule: the outcome and every
#      player's lives, balloons, throwables and score on the page (its console) are the host's
#      (--record-out);
#   2. the tab closes mid-level, and the host's level goes on to its end;
#   3. host_silent: the host stops (SIGSTOP) for 8 s mid-level: the page shows its waiting dialog
#      within 3.5 s, closes it by itself once the host goes on (SIGCONT), and the level ends with
#      the page's records the host's, as in 1;
#   4. host_gone: the host is killed (SIGKILL) mid-level: the page says that the host has left
#      within a few seconds and is back at its room entry panel;
#   5. host_stop_gone: the host is stopped, then killed while the page waits for it: the waiting
#      dialog says that the host has left, and the page is back at its room entry panel;
#   6. screenshots: the home screen, a level on a phone-sized touch page.
# Builds what is missing first (tools/web_build.sh, the native game). Writes into build-web/test.
#   bash tools/web_test.sh
#   ZK_WEB_TEST_CASES="host_silent host_gone" bash tools/web_test.sh   # only those cases
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="${ZK_WEB_TEST_OUT:-$ROOT/build-web/test}"
SCENE="${ZK_WEB_TEST_SCENE:-level2_1}"
GAME="$ROOT/build/zephyrkin"
rm -rf "$OUT"
mkdir -p "$OUT"
T0=$(date +%s)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
missing=()
command -v chromium >/dev/null || missing+=(chromium)
command -v ss >/dev/null || missing+=(iproute2)
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "web_test: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ ! -d "$ROOT/tools/web_test/node_modules/playwright-core" ]; then
  (cd "$ROOT/tools/web_test" && npm install --no-audit --no-fund --loglevel=error)
fi
[ -f "$ROOT/build-web/site/web_manifest.txt" ] || bash "$ROOT/tools/web_build.sh"
if [ ! -x "$GAME" ]; then
  bash "$ROOT/tools/install_deps.sh"
  cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$ROOT/build" --target zephyrkin
fi

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# A host on loopback: its own player plays by the bot rule; one guest seat to wait for.
start_host() {  # NAME PORT FRAMES
  exec_host "$@" &
  HOST_PID=$!
  for _ in $(seq 100); do
    grep -q "websocket_server Start, listen at port: $2" "$OUT/$1_host.log" 2>/dev/null && return
    sleep 0.1
  done
  echo "web_test: the host did not open its room"; cat "$OUT/$1_host.log"; exit 1
}

exec_host() {
  exec stdbuf -oL "$GAME" --headless --host --scene "$SCENE" --wait-guests 1 --port "$2" --autoplay --cutscene off \
    --seed 7 --frames "$3" --record-out "$OUT/$1_host_record.json" --data-dir "$OUT/$1_host_data" \
    >"$OUT/$1_host.log" 2>&1
}

stop_host() {
  [ -n "${HOST_PID:-}" ] || return 0
  kill -CONT "$HOST_PID" 2>/dev/null || true  # a stopped host would not hear the TERM
  kill "$HOST_PID" 2>/dev/null || true
  wait "$HOST_PID" 2>/dev/null || true
  HOST_PID=""
}
trap stop_host EXIT

# The page's record (its RESULT line) against the host's: outcome and every player's lives,
# balloons, throwables and score.
same_records() {  # CASE
  for _ in $(seq 600); do [ -s "$OUT/$1_host_record.json" ] && break; sleep 0.2; done
  sed -n 's/^RESULT //p' "$OUT/$1_page.log" > "$OUT/$1_result.json"
  python3 - "$1" "$OUT/$1_host_record.json" "$OUT/$1_result.json" <<'PY'
import json, sys
name = sys.argv[1]
host = json.load(open(sys.argv[2]))
page = json.load(open(sys.argv[3]))
guest = page["record"]
def view(r):
    return {"scene": r.get("scene"), "outcome": r.get("outcome"), "players": r.get("players")}
h, g = view(host), view(guest)
print(f"web_test {name}: host {h['scene']} {h['outcome']}, page {g['scene']} {g['outcome']}; "
      f"home after {page['home_ms']} ms, {page['fps_in_level']} frames per second in the level, "
      f"{page.get('bytes_per_second')}")
if "host" in page:
    t = page["host"]
    print(f"web_test {name}: host silent {t['silent_s']} s; waiting dialog {t['waiting_after_s']} s after the stop, "
          f"closed {t['closed_after_s']} s after the host went on")
if h != g:
    print("web_test %s: the page's record is not the host's\n host: %s\n page: %s" % (name, h, g))
    sys.exit(1)
PY
}

CASES="${ZK_WEB_TEST_CASES:-play close host_silent host_gone host_stop_gone shots}"
failed=0
passed=0
run_node() {  # CASE PORT LOG
  ZK_WEB_TEST_PORT="$2" ZK_WEB_TEST_HOST_PID="${HOST_PID:-}" NODE_PATH="$ROOT/tools/web_test/node_modules" \
    node "$ROOT/tools/web_test/web_test.js" "$1" "http://127.0.0.1:$2/" "$OUT" >"$3" 2>&1
}

# 1. Join and play to the end.
case_play() {
  PORT=$(free_port)
  start_host play "$PORT" 36000
  if run_node play "$PORT" "$OUT/play_page.log"; then
    if same_records play
    then echo "web_test play: passed"; else failed=$((failed + 1)); fi
  else
    echo "web_test play: FAILED"; tail -20 "$OUT/play_page.log"; failed=$((failed + 1))
  fi
  stop_host
}

# 2. The tab closes mid-level; the host's level goes on. The host stops after a minute of play
# (--frames), some 40 s after the tab went, and writes where its level was then: still in it or
# at its end, never thrown out of it.
case_close() {
  PORT=$(free_port)
  start_host close "$PORT" 3600
  if run_node close "$PORT" "$OUT/close_page.log"; then
    wait "$HOST_PID" 2>/dev/null || true
    HOST_PID=""
    # The guest's going is heard, and the level is still played after it.
    if python3 - "$OUT/close_host.log" "$OUT/close_host_record.json" "$SCENE" <<'PY'
import json, os, sys
lines = open(sys.argv[1]).read().splitlines()
gone = next((i for i, l in enumerate(lines) if "disconnected" in l.lower()), None)
ended = [i for i, l in enumerate(lines) if l.startswith("RecordOut write")]
record = json.load(open(sys.argv[2])) if os.path.exists(sys.argv[2]) else {}
ok = (gone is not None and any(i > gone for i in ended) and record.get("scene") == sys.argv[3]
      and record.get("outcome") in ("won", "lost", "playing"))
print(f"web_test close: the guest left at log line {gone}; the host's level then: "
      f"{record.get('scene')} {record.get('outcome')} at frame {record.get('frame')}")
sys.exit(0 if ok else 1)
PY
    then
      echo "web_test close: passed"
    else
      echo "web_test close: FAILED, the host's level did not go on"; tail -20 "$OUT/close_host.log"
      failed=$((failed + 1))
    fi
  else
    echo "web_test close: FAILED"; tail -20 "$OUT/close_page.log"; failed=$((failed + 1))
  fi
  stop_host
}

# 3. The host stops for 8 s mid-level and goes on: the page waits under its dialog, which closes by
# itself, and the level ends with the page's records the host's.
case_host_silent() {
  PORT=$(free_port)
  start_host silent "$PORT" 36000
  if run_node silent "$PORT" "$OUT/silent_page.log"; then
    if same_records silent; then echo "web_test host_silent: passed, $OUT/web_host_waiting.png $OUT/web_host_back.png"
    else failed=$((failed + 1)); fi
  else
    echo "web_test host_silent: FAILED"; grep -E "HostGone|LevelSync|HostProbe|websocket_client|host [0-9]+|FAILED" \
      "$OUT/silent_page.log" | tail -30; failed=$((failed + 1))
  fi
  stop_host
}

# 4. The host is killed mid-level: the page says that the host has left (its probe finds the
# room's port refused) and is back at its room entry panel.
case_host_gone() {
  PORT=$(free_port)
  start_host gone "$PORT" 36000
  if run_node gone "$PORT" "$OUT/gone_page.log"; then
    sed -n 's/^RESULT //p' "$OUT/gone_page.log" > "$OUT/gone_result.json"
    python3 - "$OUT/gone_result.json" <<'PY'
import json, sys
t = json.load(open(sys.argv[1]))["host"]
print(f"web_test host_gone: host-left dialog {t['left_after_s']} s after the kill, "
      f"at the room entry panel with it {t['lobby_after_s']} s after")
PY
    echo "web_test host_gone: passed, $OUT/web_host_left.png"
  else
    echo "web_test host_gone: FAILED"; grep -E "HostGone|LevelSync|HostProbe|websocket_client|Lobby|host [0-9]+|FAILED" \
      "$OUT/gone_page.log" | tail -30; failed=$((failed + 1))
  fi
  stop_host  # reaps the killed host (or stops one the page never reached)
}

# 5. The host stops, and is killed while the page waits for it: the waiting dialog says that the
# host has left, and the page is back at its room entry panel.
case_host_stop_gone() {
  PORT=$(free_port)
  start_host stop_gone "$PORT" 36000
  if run_node stop_gone "$PORT" "$OUT/stop_gone_page.log"; then
    sed -n 's/^RESULT //p' "$OUT/stop_gone_page.log" > "$OUT/stop_gone_result.json"
    python3 - "$OUT/stop_gone_result.json" <<'PY'
import json, sys
t = json.load(open(sys.argv[1]))["host"]
print(f"web_test host_stop_gone: waiting dialog {t['waiting_after_s']} s after the stop, host-left "
      f"{t['left_after_s']} s after the kill, at the room entry panel {t['lobby_after_s']} s after")
PY
    echo "web_test host_stop_gone: passed, $OUT/web_host_left_level.png"
  else
    echo "web_test host_stop_gone: FAILED"; grep -E "HostGone|LevelSync|HostProbe|websocket_client|Lobby|host [0-9]+|FAILED" \
      "$OUT/stop_gone_page.log" | tail -30; failed=$((failed + 1))
  fi
  stop_host
}

# 6. Screenshots of the page: the home screen, the touch controls on a phone.
case_shots() {
  PORT=$(free_port)
  start_host shots "$PORT" 36000
  if run_node shots "$PORT" "$OUT/shots_page.log"; then echo "web_test shots: $OUT/web_home.png $OUT/web_touch_phone.png"
  else echo "web_test shots: FAILED"; tail -20 "$OUT/shots_page.log"; failed=$((failed + 1)); fi
  stop_host
}

times=""
for name in $CASES; do
  declare -F "case_$name" >/dev/null || { echo "web_test: no case $name"; exit 2; }
  TC=$(date +%s)
  before=$failed
  "case_$name"
  [ "$failed" -eq "$before" ] && passed=$((passed + 1))
  times="$times $name $(( $(date +%s) - TC )) s,"
done
echo "web_test:$times $(( $(date +%s) - T0 )) s in all"
echo "web_test: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
