#!/usr/bin/env python3
"""The remote players' lag of one fault round, from the devices' --trace-places files.

Each file t<device>.txt holds "<ms> <client id> <own> <x> <y>" lines, the time on the machine's
monotonic clock. A player's own places come from the device that moves it (own 1); every other
device's lines of it (own 0) are where that device shows it. For each such pair the shown trace is
cut in windows of WINDOW_MS in which the player moves; in each window the shift (SHIFTS) is found
that makes the player's own places, shifted later by it, nearest on average to the places shown
(a window no shift inside the search brings within MATCH_PX on average is left out).
Prints "<mean>/<max>" of those shifts over all windows of all pairs in ms (or "-"), and writes the
per-actor figures to lag.txt beside the traces.

    python3 tools/net_soak_lag.py ROUND_DIR
"""
import glob
import os
import sys

import numpy as np

WINDOW_MS = 5000.0
SHIFTS = np.arange(-200.0, 1500.0 + 1.0, 5.0)
MIN_TRAVEL = 60.0      # px the player must move within a window for the shift to be told
MAX_GAP_MS = 250.0     # a window with a longer gap in either trace is left out (away, reborn)
FIELD_W = 2560.0       # the field wraps sideways: a player near one edge shows near the other too
MATCH_PX = 50.0        # a window that no shift brings this near on average is left out (the shown
                       # player stood still while its link was down, or was put back elsewhere)


def read(path):
    own, shown = {}, {}
    with open(path, errors="replace") as f:
        for line in f:
            parts = line.split()
            if len(parts) != 5:
                continue
            try:
                t, who, mine, x, y = float(parts[0]), parts[1], parts[2] == "1", float(parts[3]), float(parts[4])
            except ValueError:
                continue
            (own if mine else shown).setdefault(who, []).append((t, x, y))
    return ({k: np.array(v) for k, v in own.items()}, {k: np.array(v) for k, v in shown.items()})


def window_shifts(actor, view):
    """The best shift of each window of `view` (shown places) against `actor` (own places)."""
    out = []
    actor = actor[np.argsort(actor[:, 0], kind="stable")].copy()
    view = view[np.argsort(view[:, 0], kind="stable")].copy()
    # One path without the seam's jumps (and the copies drawn beyond it).
    actor[:, 1] = np.unwrap(actor[:, 1], period=FIELD_W)
    view[:, 1] = np.unwrap(view[:, 1], period=FIELD_W)
    start = view[0, 0]
    while start + WINDOW_MS <= view[-1, 0]:
        w = view[(view[:, 0] >= start) & (view[:, 0] < start + WINDOW_MS)]
        start += WINDOW_MS
        if len(w) < 60 or np.max(np.diff(w[:, 0])) > MAX_GAP_MS:
            continue
        if np.ptp(w[:, 1]) + np.ptp(w[:, 2]) < MIN_TRAVEL:
            continue
        lo, hi = w[0, 0] - SHIFTS[-1], w[-1, 0] - SHIFTS[0]
        a = actor[(actor[:, 0] >= lo - 100.0) & (actor[:, 0] <= hi + 100.0)]
        if len(a) < 60 or a[0, 0] > lo or a[-1, 0] < hi or np.max(np.diff(a[:, 0])) > MAX_GAP_MS:
            continue
        t = w[:, 0][None, :] - SHIFTS[:, None]
        ax = np.interp(t, a[:, 0], a[:, 1])
        ay = np.interp(t, a[:, 0], a[:, 2])
        dx = np.mod(ax - w[:, 1][None, :] + FIELD_W / 2, FIELD_W) - FIELD_W / 2
        err = np.mean(np.hypot(dx, ay - w[:, 2][None, :]), axis=1)
        best = int(np.argmin(err))
        # A best shift at the search's edge is no match either.
        if err[best] <= MATCH_PX and 0 < best < len(SHIFTS) - 1:
            out.append(float(SHIFTS[best]))
    return out


def main():
    d = sys.argv[1]
    traces = {os.path.basename(p)[1:-4]: read(p) for p in sorted(glob.glob(os.path.join(d, "t*.txt")))}
    own = {}
    for dev, (mine, _) in traces.items():
        for who, arr in mine.items():
            own[who] = arr if who not in own else np.vstack([own[who], arr])
    every, lines = [], []
    for dev, (_, shown) in traces.items():
        for who, view in shown.items():
            if who not in own or len(view) < 60:
                continue
            s = window_shifts(own[who], view)
            if s:
                every += s
                lines.append(f"device {dev} shows {who}: {np.mean(s):.0f} ms mean, {np.max(s):.0f} max, {len(s)} windows")
    with open(os.path.join(d, "lag.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print(f"{np.mean(every):.0f}/{np.max(every):.0f}" if every else "-")


if __name__ == "__main__":
    main()
