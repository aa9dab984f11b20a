#!/usr/bin/env bash
# Fault rounds of network play: one --host and three --join --autoplay devices play a story level
# while one of them fails, for each transport and network condition:
#   guest_restart  guest 1 is killed 15 s into play and started again on its data dir 3 s later
#   guest_gone     guest 1 is killed 15 s into play and never comes back
#   guest_home     guest 1 goes home from its pause dialog 15 s into play (--go-home-after)
#   host_gone      the host is killed 15 s into play (every guest must show the host-gone dialog;
#                  the "notice" column is the seconds from the kill to the last guest's)
#   host_silent    the host stops 15 s into play without closing anything (SIGSTOP: a lid shut)
#                  and goes on 8 s later; every guest must show the host-lost dialog ("notice":
#                  the seconds to the last guest's), see it close when the host is back, and the
#                  level end with every device agreeing
#   host_restart   the host is killed 15 s into play and started again on its data dir and port
#                  3 s later, where it plays a level of its own: every guest must end at the
#                  host-gone dialog without ever taking a level start or state of the new session,
#                  and the new host's record must hold its own player only
#   link_5         guest 1's link is down for 5 s, 15 s into play (it must come back in the level)
#   link_40        guest 1's link is down for 40 s, longer than a seat is held (it must leave, and
#                  the level go on without it)
# Where it may (root), every round runs in network namespaces of the script's own: the host in
# one, each guest in its own, each joined to the host's by a veth pair on 10.213.<guest>.0/24.
# Without them (not root) the rounds run over loopback, the link rounds are skipped (saying so),
# and bytes per guest are counted only on WebSocket (its TCP connection's counters). Nothing is
# sent anywhere else.
# Logs are line-buffered (a killed device's last lines count).
# Conditions are set with --net-sim on every device: none, 30 ms / 2 % and 80 ms / 5 %.
# Each round must end with every present device agreeing on the outcome and on every player's
# record (host_gone, host_restart: every guest at the dialog). Prints one table row a round:
# transport, condition, fault, outcome agreement, records agreement, the notice time, bytes/s
# guest 2 receives (its namespace's IP InOctets over its level; until the fault in the host
# rounds), the relay time of a guest's own events, and the remote players' lag.
# The lag: every device traces where it shows every player each frame (--trace-places), on the
# machine's monotonic clock. For each device and each player another device moves, the trace is
# cut in 5 s windows in which that player moves; in each window the shift (-200 to 1500 ms, 5 ms
# steps) is found that makes the player's own places, shifted later by it, nearest on average
# to the places shown. The row gives the mean and the max of those shifts over all windows of
# all pairs (the per-actor means are in the round's lag.txt).
#
#   bash tools/net_soak_faults.sh [build dir]
#   env: FAULT_TRANSPORTS ("websocket enet udp"), FAULT_SIMS ("none 30 80"), FAULT_KINDS, FAULT_STORY,
#        FAULT_ROUND_LIMIT (900 s: a level played by bots that pick up lives can take long),
#        FAULT_NETNS (1: namespaces when root; 0: loopback)
set -u
BUILD=${1:-build}
GAME="$(cd "$(dirname "$BUILD/zephyrkin")" && pwd)/zephyrkin"
HERE="$(cd "$(dirname "$0")" && pwd)"
TRANSPORTS=${FAULT_TRANSPORTS:-websocket enet udp}
SIMS=${FAULT_SIMS:-none 30 80}
KINDS=${FAULT_KINDS:-guest_restart guest_gone guest_home host_gone host_silent host_restart link_5 link_40}
STORY=${FAULT_STORY:-level1_2}
LIMIT=${FAULT_ROUND_LIMIT:-900}
FAULT_AT=15
[ -x "$GAME" ] || { echo "net_soak_faults: no game at $GAME (build first)"; exit 2; }
WORK=$(mktemp -d /tmp/zk_faults.XXXXXX)
PIDS=()
NS=""  # the round's namespaces: ${NS}h, ${NS}g1..g3
drop_lan() {
  if [ -n "$NS" ]; then for n in h g1 g2 g3; do ip netns del "$NS$n" 2>/dev/null; done; fi
  NS=""
}
cleanup() {
  for p in "${PIDS[@]}"; do kill -CONT "$p" 2>/dev/null; kill "$p" 2>/dev/null; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null; done
  PIDS=()
}
trap 'cleanup; drop_lan' EXIT
ROUND=0
make_lan() {
  ROUND=$((ROUND + 1)); NS="zkf$$r${ROUND}"
  ip netns add "${NS}h" && ip -n "${NS}h" link set lo up || return 1
  for i in 1 2 3; do
    ip netns add "${NS}g$i" && ip -n "${NS}g$i" link set lo up &&
      ip -n "${NS}h" link add "v$i" type veth peer name v0 netns "${NS}g$i" &&
      ip -n "${NS}h" addr add "10.213.$i.1/24" dev "v$i" && ip -n "${NS}h" link set "v$i" up &&
      ip -n "${NS}g$i" addr add "10.213.$i.2/24" dev v0 && ip -n "${NS}g$i" link set v0 up || return 1
  done
}
NS_OK=0
if [ "${FAULT_NETNS:-1}" = 1 ] && [ "$(id -u)" = 0 ] && make_lan 2>/dev/null; then NS_OK=1; fi
drop_lan
[ $NS_OK = 1 ] || echo "net_soak_faults: no network namespaces here (needs root): loopback, link rounds skipped, bytes on WebSocket only"
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'; }
sim_of() { case $1 in none) echo "";; 30) echo "--net-sim delay=30,jitter=10,loss=2,reorder=25";; 80) echo "--net-sim delay=80,jitter=20,loss=5,reorder=25";; esac; }
# Bytes received so far by guest $2 (process $1): its namespace's IP counter, or (loopback) its
# established TCP connections' counters ("" where neither counts).
bytes_received() {
  if [ -n "$NS" ]; then
    ip netns exec "${NS}g$2" cat /proc/net/netstat | python3 -c '
import sys
rows = [l.split() for l in sys.stdin if l.startswith("IpExt:")]
print(rows[1][rows[0].index("InOctets")])'
    return
  fi
  [ "$tr" = websocket ] || { echo ""; return; }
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
now_s() { date +%s.%N; }
since() { python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.1f}')" "$1" "$2"; }
failed=0
printf "%-10s %-5s %-13s %-14s %-8s %-7s %-10s %-14s %s\n" transport net fault outcome records notice "B/s guest" "relay ms" "lag ms (mean/max)"
for tr in $TRANSPORTS; do for sim in $SIMS; do for kind in $KINDS; do
  if [ $NS_OK -eq 1 ]; then
    make_lan || { echo "net_soak_faults: could not make the namespaces"; failed=1; drop_lan; continue; }
  else
    case $kind in link_*)
      printf "%-10s %-5s %-13s skipped: no network namespaces here (needs root)\n" "$tr" "$sim" "$kind"; continue;;
    esac
  fi
  dir="$WORK/$tr-$sim-$kind"; mkdir -p "$dir"; port=$(free_port); SIM=$(sim_of "$sim")
  in_ns() { if [ -n "$NS" ]; then echo "ip netns exec $NS$1"; fi; }
  declare -A GUEST=()
  start_guest() {  # index
    local address="127.0.0.1" extra=""
    [ -n "$NS" ] && address="10.213.$1.1"
    if [ "$1" = 1 ] && [ "$kind" = guest_home ]; then extra="--go-home-after $FAULT_AT"; fi
    # Devices on one machine each take a free UDP port of their own.
    if [ ! -f "$dir/d$1/net_setting.json" ]; then
      mkdir -p "$dir/d$1"
      echo '{"network_type": "'"$tr"'", "net": {"udp_client_port": 0}}' > "$dir/d$1/net_setting.json"
    fi
    $(in_ns "g$1") stdbuf -oL "$GAME" --headless --frames 100000000 --seed $((RANDOM)) --join "$address:$port" --transport "$tr" $SIM \
      --autoplay $extra --data-dir "$dir/d$1" --record-out "$dir/r$1.json" --trace-places "$dir/t$1.txt" >> "$dir/log$1.txt" 2>&1 &
    GUEST[$1]=$!; PIDS+=($!)
  }
  start_host() {  # log, record, guests to wait for
    $(in_ns h) stdbuf -oL "$GAME" --headless --frames 100000000 --seed 11 --scene "$STORY" --cutscene off --host --port "$port" \
      --transport "$tr" $SIM --wait-guests "$3" --autoplay --data-dir "$dir/d0" --record-out "$dir/$2" \
      --trace-places "$dir/t0.txt" > "$dir/$1" 2>&1 &
    HOST=$!; PIDS+=($!)
  }
  start_host log0.txt r0.json 3
  sleep 1
  for i in 1 2 3; do start_guest $i; done
  t0=$(date +%s); faulted=0; notice="-"; fault_at=""; back_seen=0
  b0=""; tb0=""; b1=""; tb1=""
  present="0 1 2 3"
  while :; do
    case $kind in host_gone|host_silent|host_restart) [ $faulted -eq 1 ] && sleep 0.2 || sleep 1;; *) sleep 1;; esac
    now=$(date +%s)
    if [ -z "$b0" ] && grep -q "NetScript level started" "$dir/log2.txt" 2>/dev/null; then b0=$(bytes_received "${GUEST[2]}" 2); tb0=$(now_s); fi
    if [ $faulted -eq 0 ] && grep -q "NetScript level started" "$dir/log3.txt" 2>/dev/null && [ $((now - t0)) -ge $FAULT_AT ]; then
      faulted=1
      case $kind in host_gone|host_restart) b1=$(bytes_received "${GUEST[2]}" 2); tb1=$(now_s);; esac
      case $kind in
        guest_restart) kill -9 "${GUEST[1]}"; sleep 3; start_guest 1;;
        guest_gone) kill -9 "${GUEST[1]}"; present="0 2 3";;
        guest_home) present="0 2 3";;  # it leaves by itself, 15 s into its level
        host_gone) kill -9 "$HOST"; fault_at=$(now_s); present="1 2 3";;
        host_silent) kill -STOP "$HOST"; fault_at=$(now_s);;
        host_restart) kill -9 "$HOST"; fault_at=$(now_s); present="1 2 3"; sleep 3; start_host log0b.txt r0b.json 0;;
        link_5) ip -n "${NS}g1" link set v0 down; sleep 5; ip -n "${NS}g1" link set v0 up;;
        link_40) ip -n "${NS}g1" link set v0 down; sleep 40; ip -n "${NS}g1" link set v0 up; present="0 2 3";;
      esac
    fi
    if [ "$kind" = host_silent ] && [ $faulted -eq 1 ] && [ $back_seen -eq 0 ]; then
      seen=0; for i in 1 2 3; do grep -q "HostGoneDialog waiting for the host" "$dir/log$i.txt" && seen=$((seen + 1)); done
      if [ $seen -eq 3 ] && [ "$notice" = "-" ]; then notice=$(since "$fault_at" "$(now_s)"); fi
      if awk -v a="$(since "$fault_at" "$(now_s)")" 'BEGIN { exit !(a >= 8) }'; then kill -CONT "$HOST"; back_seen=1; fi
    fi
    done_count=0; want=0
    for i in $present; do
      want=$((want + 1))
      case $kind in
        host_gone|host_restart) grep -q "HostGoneDialog shown" "$dir/log$i.txt" 2>/dev/null && done_count=$((done_count + 1));;
        *) [ -f "$dir/r$i.json" ] && grep -q '"outcome": "\(won\|lost\|game_over\)"' "$dir/r$i.json" && done_count=$((done_count + 1));;
      esac
    done
    case $kind in host_gone|host_restart)
      if [ $done_count -eq $want ] && [ "$notice" = "-" ]; then notice=$(since "$fault_at" "$(now_s)"); fi;;
    esac
    # The restarted host plays its own level to its end too.
    if [ "$kind" = host_restart ] && [ $done_count -eq $want ]; then
      grep -q '"outcome": "\(won\|lost\|game_over\)"' "$dir/r0b.json" 2>/dev/null || done_count=$((done_count - 1))
    fi
    [ $done_count -eq $want ] && break
    [ $((now - t0)) -ge "$LIMIT" ] && break
  done
  if [ -z "$b1" ] && [ -n "$b0" ]; then b1=$(bytes_received "${GUEST[2]}" 2); tb1=$(now_s); fi
  rate="-"
  if [ -n "$b0" ] && [ -n "$b1" ]; then rate=$(python3 -c "import sys; print(int((int(sys.argv[2]) - int(sys.argv[1])) / (float(sys.argv[4]) - float(sys.argv[3]))))" "$b0" "$b1" "$tb0" "$tb1"); fi
  sleep 3; cleanup
  drop_lan
  lag=$(/usr/bin/python3 "$HERE/net_soak_lag.py" "$dir" 2> "$dir/lag_err.txt" || echo "-")
  row=$(python3 - "$dir" "$kind" "$present" "$done_count" "$want" <<'PY'
import json, sys, os, re
d, kind, present, done, want = sys.argv[1], sys.argv[2], sys.argv[3].split(), int(sys.argv[4]), int(sys.argv[5])
def log(i):
    p = f"{d}/log{i}.txt"
    return open(p, errors="replace").read() if os.path.exists(p) else ""
if kind in ("host_gone", "host_restart"):
    ok = done == want
    extra = ""
    if kind == "host_restart":
        # A guest never takes the new room's level: one level start a guest, and the new host's
        # record holds its own player only.
        starts = [log(i).count("NetScript level started") for i in present]
        mixed = any(n != 1 for n in starts) or any("LevelSync back in a level under way" in log(i) for i in present)
        own = False
        try:
            r = json.load(open(f"{d}/r0b.json"))
            own = len(r["players"]) == 1 and r["outcome"] in ("won", "lost", "game_over")
        except Exception:
            pass
        ok = ok and not mixed
        extra = "own" if own else "NO(new host's record)"
    print(("dialog:all" if ok else "NO"), (extra or ("n/a" if ok else "NO")), "-", sep="|"); sys.exit()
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
  IFS='|' read -r o r relay <<< "$row"
  [ "$done_count" -lt "$want" ] && o="NO(no end in ${LIMIT} s)"
  # The leaving guest of a guest_home or link_40 round must have left its level (home, or the room
  # entry once its seat's grace was over); a silent host's guests must have waited and seen it back.
  case $kind in
    guest_home) grep -q "NetScript goes home" "$dir/log1.txt" || o="NO(no leave)";;
    link_40) grep -q "LevelSync hostLeft" "$dir/log1.txt" || o="NO(g1 stayed)";;
    link_5) grep -q "LevelSync hostLeft" "$dir/log1.txt" && o="NO(g1 left)";;
    host_silent)
      for i in 1 2 3; do
        grep -q "HostGoneDialog closed, the host is back" "$dir/log$i.txt" || o="NO(g$i no dialog closed)"
        grep -q "LevelSync hostLeft" "$dir/log$i.txt" && o="NO(g$i left)"
      done;;
  esac
  printf "%-10s %-5s %-13s %-14s %-8s %-7s %-10s %-14s %s\n" "$tr" "$sim" "$kind" "$o" "$r" "$notice" "$rate" "$relay" "$lag"
  case "$o$r" in *NO*) failed=1;; esac
done; done; done
if [ $failed -ne 0 ]; then echo "net_soak_faults: FAILED (logs and records in $WORK)"; exit 1; fi
echo "net_soak_faults: passed"; [ "${FAULT_KEEP:-0}" = 1 ] || rm -rf "$WORK"
