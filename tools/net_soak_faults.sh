#!/usr/bin/env bash
# Fault rounds of network play, over loopback only: one --host and three --join --autoplay devices
# play a story level while one of them fails, for each transport and network condition:
#   guest_restart  guest 1 is killed 15 s into play and started again on its data dir 3 s later
#   guest_gone     guest 1 is killed 15 s into play and never comes back
#   host_gone      the host is killed 15 s into play (the guests must end at the room entry)
# Logs are line-buffered (a killed device's last lines count).
# Conditions are set with --net-sim on every device: none, 30 ms / 2 % and 80 ms / 5 %.
# Each round must end with every present device agreeing on the outcome and on every player's
# record (the host_gone round: every guest back at the room entry). Prints one table row a round:
# transport, condition, fault, outcome agreement, records agreement, bytes/s a guest receives
# (TCP transports, from the kernel's counters) and the relay time of a guest's own events.
#
#   bash tools/net_soak_faults.sh [build dir]
#   env: FAULT_TRANSPORTS ("websocket enet udp"), FAULT_SIMS ("none 30 80"), FAULT_KINDS, FAULT_STORY
set -u
BUILD=${1:-build}
GAME="$BUILD/zephyrkin"
TRANSPORTS=${FAULT_TRANSPORTS:-websocket enet udp}
SIMS=${FAULT_SIMS:-none 30 80}
KINDS=${FAULT_KINDS:-guest_restart guest_gone host_gone}
STORY=${FAULT_STORY:-level1_2}
LIMIT=${FAULT_ROUND_LIMIT:-400}
[ -x "$GAME" ] || { echo "net_soak_faults: no game at $GAME (build first)"; exit 2; }
WORK=$(mktemp -d /tmp/zk_faults.XXXXXX)
PIDS=()
cleanup() { for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done; for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null; done; PIDS=(); }
trap cleanup EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'; }
sim_of() { case $1 in none) echo "";; 30) echo "--net-sim delay=30,jitter=10,loss=2,reorder=25";; 80) echo "--net-sim delay=80,jitter=20,loss=5,reorder=25";; esac; }
bytes_received() {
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
failed=0
printf "%-10s %-6s %-14s %-8s %-8s %-10s %s\n" transport net fault outcome records "B/s guest" "relay ms (mean/max)"
for tr in $TRANSPORTS; do for sim in $SIMS; do for kind in $KINDS; do
  dir="$WORK/$tr-$sim-$kind"; mkdir -p "$dir"; port=$(free_port); SIM=$(sim_of "$sim")
  start_guest() {  # index
    # Devices on one machine each take a free UDP port of their own.
    if [ ! -f "$dir/d$1/net_setting.json" ]; then
      mkdir -p "$dir/d$1"
      echo '{"network_type": "'"$tr"'", "net": {"udp_client_port": 0}}' > "$dir/d$1/net_setting.json"
    fi
    stdbuf -oL "$GAME" --headless --frames 100000000 --seed $((RANDOM)) --join "127.0.0.1:$port" --transport "$tr" $SIM \
      --autoplay --data-dir "$dir/d$1" --record-out "$dir/r$1.json" >> "$dir/log$1.txt" 2>&1 &
    GUEST[$1]=$!; PIDS+=($!)
  }
  stdbuf -oL "$GAME" --headless --frames 100000000 --seed 11 --scene "$STORY" --cutscene off --host --port "$port" \
    --transport "$tr" $SIM --wait-guests 3 --autoplay --data-dir "$dir/d0" --record-out "$dir/r0.json" > "$dir/log0.txt" 2>&1 &
  HOST=$!; PIDS+=($!)
  sleep 1
  declare -A GUEST=()
  for i in 1 2 3; do start_guest $i; done
  t0=$(date +%s); faulted=0; b0=""; rate="-"
  present="0 1 2 3"
  while :; do
    sleep 1; now=$(date +%s)
    if [ $faulted -eq 0 ] && grep -q "NetScript level started" "$dir/log3.txt" 2>/dev/null && [ $((now - t0)) -ge 15 ]; then
      faulted=1
      case $kind in
        guest_restart) kill -9 "${GUEST[1]}"; sleep 3; start_guest 1;;
        guest_gone) kill -9 "${GUEST[1]}"; present="0 2 3";;
        host_gone) kill -9 "$HOST"; present="1 2 3";;
      esac
    fi
    if [ -z "$b0" ] && [ $faulted -eq 1 ] && [ "$tr" != udp ] && [ "$tr" != enet ]; then b0=$(bytes_received "${GUEST[2]}"); tb=$now; fi
    if [ -n "$b0" ] && [ "$rate" = "-" ] && [ $((now - tb)) -ge 10 ]; then rate=$(( ($(bytes_received "${GUEST[2]}") - b0) / (now - tb) )); fi
    done_count=0; want=0
    for i in $present; do
      want=$((want + 1))
      if [ "$kind" = host_gone ]; then grep -q "LevelSync hostLeft" "$dir/log$i.txt" 2>/dev/null && done_count=$((done_count + 1))
      else [ -f "$dir/r$i.json" ] && grep -q '"outcome": "\(won\|lost\|game_over\)"' "$dir/r$i.json" && done_count=$((done_count + 1)); fi
    done
    [ $done_count -eq $want ] && break
    [ $((now - t0)) -ge "$LIMIT" ] && break
  done
  sleep 3; cleanup
  row=$(python3 - "$dir" "$kind" "$present" "$done_count" "$want" <<'PY'
import json, sys, os
d, kind, present, done, want = sys.argv[1], sys.argv[2], sys.argv[3].split(), int(sys.argv[4]), int(sys.argv[5])
if kind == "host_gone":
    ok = done == want
    print(("agree" if ok else "NO"), ("n/a" if ok else "NO"), "-", sep="|"); sys.exit()
recs = {}
for i in present:
    p = f"{d}/r{i}.json"
    if os.path.exists(p):
        try: recs[i] = json.load(open(p))
        except Exception: pass
if len(recs) != len(present):
    print("NO", "NO", "-", sep="|"); sys.exit()
base = recs[present[0]]
outcome = all(r["outcome"] == base["outcome"] and r["outcome"] in ("won", "lost", "game_over") for r in recs.values())
records = all(r["players"] == base["players"] for r in recs.values())
relay = [r.get("net", {}) for k, r in recs.items() if k != "0"]
means = [x["relay_ms_mean"] for x in relay if x.get("relay_samples", 0)]
mx = max([x.get("relay_ms_max", 0.0) for x in relay] + [0.0])
print(("agree:" + base["outcome"]) if outcome else "NO", "agree" if records else "NO",
      f"{(sum(means)/len(means)) if means else 0:.1f}/{mx:.1f}", sep="|")
PY
)
  IFS='|' read -r o r lag <<< "$row"
  printf "%-10s %-6s %-14s %-8s %-8s %-10s %s\n" "$tr" "$sim" "$kind" "$o" "$r" "$rate" "$lag"
  case "$o$r" in *NO*) failed=1;; esac
done; done; done
if [ $failed -ne 0 ]; then echo "net_soak_faults: FAILED (logs and records in $WORK)"; exit 1; fi
echo "net_soak_faults: passed"; rm -rf "$WORK"
