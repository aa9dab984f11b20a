#!/usr/bin/env bash
# Four devices on one machine play network games to their end, over loopback only: one --host
# and three --join 127.0.0.1 --autoplay processes, headless. Rounds alternate a story level and the
# endless level until at least SOAK_SECONDS (600) of game time have been played in all. Each
# device writes its end with --record-out; the run fails when any two devices of a round disagree
# on the outcome or on any player's lives, balloons, throwables or score.
#
# Prints, per round, the bytes each guest received per second (from the kernel's socket counters)
# and the time an event takes from a guest through the host back to it.
#
# SOAK_TRANSPORT picks websocket (the default), enet or udp. With SOAK_NETNS=1 (as root) every
# device runs in a network namespace of its own that the script makes, each guest linked to the
# host's by a veth pair on 10.231.N.0/24, and a guest's bytes are its namespace's IP counters: the
# same figure for every transport, headers included.
#
#   bash tools/net_soak.sh [build dir]       env: SOAK_SECONDS, SOAK_STORY (level1_2), SOAK_ROUND_LIMIT (900 s),
#                                            SOAK_TRANSPORT, SOAK_NETNS
set -u
BUILD=${1:-build}
GAME="$BUILD/zephyrkin"
SOAK_SECONDS=${SOAK_SECONDS:-600}
STORY=${SOAK_STORY:-level1_2}
ROUND_LIMIT=${SOAK_ROUND_LIMIT:-900}
TRANSPORT=${SOAK_TRANSPORT:-websocket}
NETNS=${SOAK_NETNS:-0}
[ -x "$GAME" ] || { echo "net_soak: no game at $GAME (build first)"; exit 2; }

WORK=$(mktemp -d /tmp/zk_soak.XXXXXX)
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null; done
}
NS="zks$$"
drop_namespaces() {
  [ "$NETNS" = 1 ] || return 0
  for n in h g1 g2 g3; do ip netns del "$NS$n" 2>/dev/null; done
}
trap 'cleanup; drop_namespaces' EXIT

# Device 0 is the host, 1-3 the guests: how each is run and where a guest finds the host.
in_ns() { if [ "$NETNS" = 1 ]; then ip netns exec "$NS$1" "${@:2}"; else "${@:2}"; fi; }
host_ip() { if [ "$NETNS" = 1 ]; then echo "10.231.$1.1"; else echo 127.0.0.1; fi; }
if [ "$NETNS" = 1 ]; then
  ip netns add "${NS}h" || { echo "net_soak: cannot make network namespaces (run as root)"; exit 2; }
  ip -n "${NS}h" link set lo up
  for i in 1 2 3; do
    ip netns add "${NS}g$i"
    ip -n "${NS}g$i" link set lo up
    ip -n "${NS}h" link add "v$i" type veth peer name v0 netns "${NS}g$i"
    ip -n "${NS}h" addr add "10.231.$i.1/24" dev "v$i"
    ip -n "${NS}h" link set "v$i" up
    ip -n "${NS}g$i" addr add "10.231.$i.2/24" dev v0
    ip -n "${NS}g$i" link set v0 up
  done
fi

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

# Bytes received so far by guest $2 (process $1): its namespace's IP counter, or its established
# loopback connections.
bytes_received() {
  if [ "$NETNS" = 1 ]; then
    ip netns exec "${NS}g$2" cat /proc/net/netstat | python3 -c '
import sys
rows = [l.split() for l in sys.stdin if l.startswith("IpExt:")]
print(rows[1][rows[0].index("InOctets")])'
    return
  fi
  ss -tinpH state established 2>/dev/null | python3 -c '
import re, sys
pid, total, sockets = sys.argv[1], 0, []
for line in sys.stdin:
    if line[:1].isspace() and sockets: sockets[-1] += line
    else: sockets.append(line)
for s in sockets:
    if re.search(r"pid=" + pid + r",", s):
        m = re.search(r"bytes_received:(\d+)", s)
        if m: total += int(m.group(1))
print(total)' "$1"
}

played=0
round=0
failed=0
while python3 -c "import sys; sys.exit(0 if $played < $SOAK_SECONDS else 1)"; do
  round=$((round + 1))
  if [ $((round % 2)) -eq 1 ]; then scene=$STORY; else scene=level_endless; fi
  port=$(free_port)
  dir="$WORK/round$round"
  mkdir -p "$dir"
  PIDS=()
  in_ns h "$GAME" --headless --frames 100000000 --seed $((round * 11)) --scene "$scene" --cutscene off \
    --transport "$TRANSPORT" --host --port "$port" --wait-guests 3 --autoplay --data-dir "$dir/d0" \
    --record-out "$dir/r0.json" > "$dir/log0.txt" 2>&1 &
  PIDS+=($!)
  sleep 1
  for i in 1 2 3; do
    in_ns "g$i" "$GAME" --headless --frames 100000000 --seed $((round * 11 + i)) --join "$(host_ip $i):$port" \
      --transport "$TRANSPORT" --autoplay --data-dir "$dir/d$i" --record-out "$dir/r$i.json" > "$dir/log$i.txt" 2>&1 &
    PIDS+=($!)
  done
  start=$(date +%s)
  b0=""; t0=0
  while :; do
    sleep 2
    now=$(date +%s)
    done_count=0
    for i in 0 1 2 3; do
      [ -f "$dir/r$i.json" ] && grep -q '"outcome": "\(won\|lost\|game_over\)"' "$dir/r$i.json" && done_count=$((done_count + 1))
    done
    # Bytes a guest receives per second, measured over the middle of the round.
    if [ -z "$b0" ] && [ $((now - start)) -ge 15 ]; then b0=$(bytes_received "${PIDS[1]}" 1); t0=$now; fi
    if [ -n "$b0" ] && [ $((now - t0)) -ge 20 ] && [ -z "${rate:-}" ]; then
      b1=$(bytes_received "${PIDS[1]}" 1)
      rate=$(( (b1 - b0) / (now - t0) ))
    fi
    [ "$done_count" -eq 4 ] && break
    if [ $((now - start)) -ge "$ROUND_LIMIT" ]; then
      echo "net_soak: round $round ($scene) did not end within $ROUND_LIMIT s"
      failed=1
      break
    fi
    for p in "${PIDS[@]}"; do
      kill -0 "$p" 2>/dev/null || { echo "net_soak: a device of round $round quit early (see $dir)"; failed=1; break 2; }
    done
  done
  sleep 3  # the last events of the end reach every device
  cleanup
  PIDS=()
  [ $failed -eq 0 ] || break
  result=$(python3 - "$dir" <<'EOF'
import json, sys
d = sys.argv[1]
recs = [json.load(open(f"{d}/r{i}.json")) for i in range(4)]
base = recs[0]
bad = []
for i, r in enumerate(recs[1:], 1):
    if r["outcome"] != base["outcome"]:
        bad.append(f"device {i} outcome {r['outcome']} != {base['outcome']}")
    if r["players"] != base["players"]:
        bad.append(f"device {i} players {json.dumps(r['players'])} != {json.dumps(base['players'])}")
seconds = base["frame"] / 60.0
relay = [r["net"]["relay_ms_mean"] for r in recs[1:] if r.get("net", {}).get("relay_samples", 0) > 0]
relay_max = max([r["net"]["relay_ms_max"] for r in recs[1:]] + [0.0])
# How often a guest's level takes in the room's state (a part of one counts), per second of play.
applied = [r["net"]["states_applied"] / max(r["frame"] / 60.0, 1.0) for r in recs[1:] if "net" in r]
print(f"{seconds:.1f}|{base['scene']}|{base['outcome']}|"
      f"{(sum(relay) / len(relay)) if relay else 0.0:.2f}|{relay_max:.2f}|"
      f"{(sum(applied) / len(applied)) if applied else 0.0:.1f}|{'; '.join(bad)}")
EOF
)
  IFS='|' read -r secs sc outcome relay_mean relay_max applied bad <<< "$result"
  played=$(python3 -c "print($played + $secs)")
  echo "net_soak: round $round $sc: $outcome after ${secs} s of play; guest receives ${rate:-?} B/s;" \
       "relay mean ${relay_mean} ms, max ${relay_max} ms; guest applies ${applied} states/s"
  unset rate
  if [ -n "$bad" ]; then
    echo "net_soak: devices disagree: $bad"
    failed=1
    break
  fi
done

if [ $failed -ne 0 ]; then
  echo "net_soak: FAILED (logs and records in $WORK)"
  exit 1
fi
echo "net_soak: passed, $round rounds, ${played} s of game time"
rm -rf "$WORK"
