#!/usr/bin/env bash
# Fault rounds of network play: one --host and three --join --autoplay devices play a story level
# while one of them fails, for each transport and network condition:
#   guest_restart  guest 1 is killed 15 s into play and started again on its data dir 3 s later
#   guest_gone     guest 1 is killed 15 s into play and never comes back
#   guest_home     guest 1 goes home from its pause dialog 15 s into play (--go-home-after)
#   host_gone      the host is killed 15 s into play (every guest must show the host-gone dialog;
#                  the "notice" column is the seconds from the kill to the last guest's)
#   link_5         guest 1's link is down for 5 s, 15 s into play (it must come back in the level)
#   link_40        guest 1's link is down for 40 s, longer than a seat is held (it must leave, and
#                  the level go on without it)
# The link rounds need network namespaces (root): the script makes two of its own, joined by a
# veth pair on 10.213.9.0/24, with the host and guests 2 and 3 in one and guest 1 in the other, and
# takes the link down there; without them those rounds are skipped, saying so. Every other round
# runs over loopback. Nothing is sent anywhere else.
# Logs are line-buffered (a killed device's last lines count).
# Conditions are set with --net-sim on every device: none, 30 ms / 2 % and 80 ms / 5 %.
# Each round must end with every present device agreeing on the outcome and on every player's
# record (host_gone: every guest at the dialog). Prints one table row a round: transport,
# condition, fault, outcome agreement, records agreement, the host-gone notice time, bytes/s a
# guest receives (TCP transports, from the kernel's counters) and the relay time of a guest's own
# events.
#
#   bash tools/net_soak_faults.sh [build dir]
#   env: FAULT_TRANSPORTS ("websocket enet udp"), FAULT_SIMS ("none 30 80"), FAULT_KINDS, FAULT_STORY,
#        FAULT_ROUND_LIMIT (900 s: a level played by bots that pick up lives can take long)
set -u
BUILD=${1:-build}
GAME="$(cd "$(dirname "$BUILD/zephyrkin")" && pwd)/zephyrkin"
TRANSPORTS=${FAULT_TRANSPORTS:-websocket enet udp}
SIMS=${FAULT_SIMS:-none 30 80}
KINDS=${FAULT_KINDS:-guest_restart guest_gone guest_home host_gone link_5 link_40}
STORY=${FAULT_STORY:-level1_2}
LIMIT=${FAULT_ROUND_LIMIT:-900}
FAULT_AT=15
[ -x "$GAME" ] || { echo "net_soak_faults: no game at $GAME (build first)"; exit 2; }
WORK=$(mktemp -d /tmp/zk_faults.XXXXXX)
PIDS=()
NSH=""; NSG=""
drop_lan() {
  [ -n "$NSH" ] && ip netns del "$NSH" 2>/dev/null
  [ -n "$NSG" ] && ip netns del "$NSG" 2>/dev/null
  NSH=""; NSG=""
}
cleanup() { for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done; for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null; done; PIDS=(); }
trap 'cleanup; drop_lan' EXIT
# Two namespaces of this run's own, a veth pair between them: "h" (10.213.9.1) and "g" (10.213.9.2).
make_lan() {
  NSH="zkfh$$"; NSG="zkfg$$"
  ip netns add "$NSH" && ip netns add "$NSG" &&
    ip -n "$NSH" link add vh type veth peer name vg netns "$NSG" &&
    ip -n "$NSH" addr add 10.213.9.1/24 dev vh && ip -n "$NSG" addr add 10.213.9.2/24 dev vg &&
    ip -n "$NSH" link set lo up && ip -n "$NSG" link set lo up &&
    ip -n "$NSH" link set vh up && ip -n "$NSG" link set vg up
}
NS_OK=0
if [ "$(id -u)" = 0 ] && make_lan 2>/dev/null; then NS_OK=1; fi
drop_lan
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'; }
sim_of() { case $1 in none) echo "";; 30) echo "--net-sim delay=30,jitter=10,loss=2,reorder=25";; 80) echo "--net-sim delay=80,jitter=20,loss=5,reorder=25";; esac; }
bytes_received() {  # pid [namespace]
  if [ -n "${2:-}" ]; then ip netns exec "$2" ss -tinpH state established 2>/dev/null; else ss -tinpH state established 2>/dev/null; fi |
  python3 -c '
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
printf "%-10s %-5s %-14s %-14s %-8s %-7s %-10s %s\n" transport net fault outcome records notice "B/s guest" "relay ms (mean/max)"
for tr in $TRANSPORTS; do for sim in $SIMS; do for kind in $KINDS; do
  case $kind in link_*)
    if [ $NS_OK -eq 0 ]; then
      printf "%-10s %-5s %-14s skipped: no network namespaces here (needs root)\n" "$tr" "$sim" "$kind"; continue
    fi
    make_lan || { echo "net_soak_faults: could not make the namespaces"; failed=1; continue; };;
  esac
  dir="$WORK/$tr-$sim-$kind"; mkdir -p "$dir"; port=$(free_port); SIM=$(sim_of "$sim")
  # In the link rounds every device but guest 1 runs in the host's namespace.
  in_ns() { if [ -n "$1" ]; then echo "ip netns exec $1"; fi; }
  HOST_NS=$NSH
  declare -A GUEST=()
  start_guest() {  # index
    local ns=$HOST_NS address="127.0.0.1" extra=""
    if [ "$1" = 1 ] && [ -n "$NSG" ]; then ns=$NSG; address="10.213.9.1"; fi
    if [ "$1" = 1 ] && [ "$kind" = guest_home ]; then extra="--go-home-after $FAULT_AT"; fi
    # Devices on one machine each take a free UDP port of their own.
    if [ ! -f "$dir/d$1/net_setting.json" ]; then
      mkdir -p "$dir/d$1"
      echo '{"network_type": "'"$tr"'", "net": {"udp_client_port": 0}}' > "$dir/d$1/net_setting.json"
    fi
    $(in_ns "$ns") stdbuf -oL "$GAME" --headless --frames 100000000 --seed $((RANDOM)) --join "$address:$port" --transport "$tr" $SIM \
      --autoplay $extra --data-dir "$dir/d$1" --record-out "$dir/r$1.json" >> "$dir/log$1.txt" 2>&1 &
    GUEST[$1]=$!; PIDS+=($!)
  }
  $(in_ns "$HOST_NS") stdbuf -oL "$GAME" --headless --frames 100000000 --seed 11 --scene "$STORY" --cutscene off --host --port "$port" \
    --transport "$tr" $SIM --wait-guests 3 --autoplay --data-dir "$dir/d0" --record-out "$dir/r0.json" > "$dir/log0.txt" 2>&1 &
  HOST=$!; PIDS+=($!)
  sleep 1
  for i in 1 2 3; do start_guest $i; done
  t0=$(date +%s); faulted=0; b0=""; rate="-"; notice="-"; killed_at=""
  present="0 1 2 3"
  while :; do
    if [ "$kind" = host_gone ] && [ $faulted -eq 1 ]; then sleep 0.2; else sleep 1; fi
    now=$(date +%s)
    if [ $faulted -eq 0 ] && grep -q "NetScript level started" "$dir/log3.txt" 2>/dev/null && [ $((now - t0)) -ge $FAULT_AT ]; then
      faulted=1
      case $kind in
        guest_restart) kill -9 "${GUEST[1]}"; sleep 3; start_guest 1;;
        guest_gone) kill -9 "${GUEST[1]}"; present="0 2 3";;
        guest_home) present="0 2 3";;  # it leaves by itself, 15 s into its level
        host_gone) kill -9 "$HOST"; killed_at=$(date +%s.%N); present="1 2 3";;
        link_5) ip -n "$NSG" link set vg down; sleep 5; ip -n "$NSG" link set vg up;;
        link_40) ip -n "$NSG" link set vg down; sleep 40; ip -n "$NSG" link set vg up; present="0 2 3";;
      esac
    fi
    if [ -z "$b0" ] && [ $faulted -eq 1 ] && [ "$tr" = websocket ] && [ "$kind" != host_gone ]; then b0=$(bytes_received "${GUEST[2]}" "$HOST_NS"); tb=$now; fi
    if [ -n "$b0" ] && [ "$rate" = "-" ] && [ $((now - tb)) -ge 10 ]; then rate=$(( ($(bytes_received "${GUEST[2]}" "$HOST_NS") - b0) / (now - tb) )); fi
    done_count=0; want=0
    for i in $present; do
      want=$((want + 1))
      if [ "$kind" = host_gone ]; then grep -q "HostGoneDialog shown" "$dir/log$i.txt" 2>/dev/null && done_count=$((done_count + 1))
      else [ -f "$dir/r$i.json" ] && grep -q '"outcome": "\(won\|lost\|game_over\)"' "$dir/r$i.json" && done_count=$((done_count + 1)); fi
    done
    if [ "$kind" = host_gone ] && [ $done_count -eq $want ] && [ "$notice" = "-" ]; then
      notice=$(python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.1f}')" "$killed_at" "$(date +%s.%N)")
    fi
    [ $done_count -eq $want ] && break
    [ $((now - t0)) -ge "$LIMIT" ] && break
  done
  sleep 3; cleanup
  case $kind in link_*) drop_lan;; esac
  row=$(python3 - "$dir" "$kind" "$present" "$done_count" "$want" <<'PY'
import json, sys, os
d, kind, present, done, want = sys.argv[1], sys.argv[2], sys.argv[3].split(), int(sys.argv[4]), int(sys.argv[5])
if kind == "host_gone":
    ok = done == want
    print(("dialog:all" if ok else "NO"), ("n/a" if ok else "NO"), "-", sep="|"); sys.exit()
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
  [ "$done_count" -lt "$want" ] && [ "$kind" != host_gone ] && o="NO(no end in ${LIMIT} s)"
  # The leaving guest of a guest_home or link_40 round must have left its level (home, or the room
  # entry once its seat's grace was over).
  case $kind in
    guest_home) grep -q "NetScript goes home" "$dir/log1.txt" || o="NO(no leave)";;
    link_40) grep -q "LevelSync hostLeft" "$dir/log1.txt" || o="NO(g1 stayed)";;
    link_5) grep -q "LevelSync hostLeft" "$dir/log1.txt" && o="NO(g1 left)";;
  esac
  printf "%-10s %-5s %-14s %-14s %-8s %-7s %-10s %s\n" "$tr" "$sim" "$kind" "$o" "$r" "$notice" "$rate" "$lag"
  case "$o$r" in *NO*) failed=1;; esac
done; done; done
if [ $failed -ne 0 ]; then echo "net_soak_faults: FAILED (logs and records in $WORK)"; exit 1; fi
echo "net_soak_faults: passed"; rm -rf "$WORK"
