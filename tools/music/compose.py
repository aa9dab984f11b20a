#!/usr/bin/env python3
"""Turns the note data of themes.py into Standard MIDI Files (stdlib only).

Run: python3 tools/music/compose.py   -> asset/music/<track>.mid and asset/music/music.json

Notation (themes.py): a phrase is a list of bars; a bar is a string of space-separated steps, all
of equal length (a 4/4 bar of 8 steps is eighth notes). A step is a scale degree 1-7 with optional
accidental prefix (b, #) and octave marks (' up, , down), "-" holds the previous note, "." rests.
Chords are scale degrees, one per bar ("1", "6", "4", "5"; "5/7" adds the seventh).
The accompaniment, bass and drum parts follow a named style. Every track ends exactly on its last
bar line with every note released, so the player's loop is seamless.
"""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import themes  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "asset", "music")
TPQ = 480  # ticks per quarter note

SCALES = {
    "major": [0, 2, 4, 5, 7, 9, 11], "minor": [0, 2, 3, 5, 7, 8, 10], "dorian": [0, 2, 3, 5, 7, 9, 10],
    "mixolydian": [0, 2, 4, 5, 7, 9, 10], "harmonic": [0, 2, 3, 5, 7, 8, 11],
}
KEYS = {"C": 60, "D": 62, "E": 64, "F": 65, "G": 67, "A": 57, "B": 59, "Bb": 58, "Eb": 63}


def vlq(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.append(0x80 | (v & 0x7F))
        v >>= 7
    return bytes(reversed(out))


class Track:
    def __init__(self, name):
        self.events = []  # (tick, order, bytes)
        self.meta(0, 0x03, name.encode())

    def meta(self, tick, kind, data):
        self.events.append((tick, 0, bytes([0xFF, kind]) + vlq(len(data)) + data))

    def program(self, tick, ch, prog):
        self.events.append((tick, 1, bytes([0xC0 | ch, prog])))

    def control(self, tick, ch, cc, val):
        self.events.append((tick, 1, bytes([0xB0 | ch, cc, val])))

    def note(self, tick, dur, ch, key, vel):
        if dur <= 0 or not 0 <= key <= 127:
            return
        self.events.append((tick, 3, bytes([0x90 | ch, key, vel])))
        self.events.append((tick + dur, 2, bytes([0x80 | ch, key, 0])))

    def encode(self, end_tick):
        evs = sorted(self.events, key=lambda e: (e[0], e[1]))
        data, last = b"", 0
        for tick, _, raw in evs:
            tick = min(tick, end_tick)
            data += vlq(tick - last) + raw
            last = tick
        data += vlq(end_tick - last) + b"\xFF\x2F\x00"
        return b"MTrk" + struct.pack(">I", len(data)) + data


def degree_to_key(token, root, scale, octave=0):
    acc = 0
    while token and token[0] in "b#":
        acc += -1 if token[0] == "b" else 1
        token = token[1:]
    octs = token.count("'") - token.count(",")
    d = int(token.strip("',")) - 1
    return root + 12 * (octave + octs + d // 7) + SCALES[scale][d % 7] + acc


def chord_keys(sym, root, scale, base_oct):
    seventh = sym.endswith("/7")
    d = int(sym.split("/")[0]) - 1
    idx = [d, d + 2, d + 4] + ([d + 6] if seventh else [])
    return [root + 12 * (base_oct + i // 7) + SCALES[scale][i % 7] for i in idx]


def lay_melody(tr, ch, bars, start, bar_ticks, root, scale, octave, vel, legato=0.9):
    for b, bar in enumerate(bars):
        steps = bar.split()
        step = bar_ticks // len(steps)
        for i, tok in enumerate(steps):
            if tok in "-.":
                continue
            length = 1
            while i + length < len(steps) and steps[i + length] == "-":
                length += 1
            # a hold at the start of the next bar is not carried over: phrases stay bar-aligned
            key = degree_to_key(tok, root, scale, octave)
            accent = 8 if i == 0 else 0
            tr.note(start + b * bar_ticks + i * step, int(step * length * legato), ch, key, min(127, vel + accent))


def lay_accomp(tr, ch, chords, start, bar_ticks, beats, root, scale, style, vel):
    for b, sym in enumerate(chords):
        t0 = start + b * bar_ticks
        keys = chord_keys(sym, root, scale, -1)
        beat = bar_ticks // beats
        if style == "pad":
            for k in keys:
                tr.note(t0, bar_ticks - 10, ch, k, vel)
        elif style == "waltz":
            for bt in range(1, beats):
                for k in keys:
                    tr.note(t0 + bt * beat, beat - 40, ch, k, vel)
        elif style == "offbeat":
            for bt in range(beats):
                for k in keys:
                    tr.note(t0 + bt * beat + beat // 2, beat // 2 - 20, ch, k, vel)
        elif style == "arp":
            seq = keys + [keys[1] + 12 if len(keys) > 1 else keys[0] + 12]
            n8 = beats * 2
            for i in range(n8):
                tr.note(t0 + i * beat // 2, beat // 2 - 10, ch, seq[[0, 1, 2, 3, 2, 1, 0, 1][i % 8] % len(seq)], vel)
        elif style == "stab":
            for bt in (0, 1.5, 3) if beats == 4 else (0,):
                for k in keys:
                    tr.note(t0 + int(bt * beat), beat // 2, ch, k, vel)
        elif style == "ostinato":
            for i in range(beats * 2):
                k = keys[0] + (12 if i % 2 else 0)
                tr.note(t0 + i * beat // 2, beat // 2 - 20, ch, k, vel - (0 if i % 2 == 0 else 12))


def lay_bass(tr, ch, chords, start, bar_ticks, beats, root, scale, style, vel):
    for b, sym in enumerate(chords):
        t0 = start + b * bar_ticks
        keys = chord_keys(sym, root, scale, -2)
        beat = bar_ticks // beats
        r, fifth = keys[0], keys[2]
        if style == "root":
            tr.note(t0, bar_ticks - 40, ch, r, vel)
        elif style == "waltz":
            tr.note(t0, beat - 20, ch, r, vel)
        elif style == "two":
            tr.note(t0, beat * 2 - 40, ch, r, vel)
            tr.note(t0 + beat * (beats // 2), beat * 2 - 40, ch, fifth if b % 2 else r, vel - 8)
        elif style == "walk":
            line = [r, keys[1], fifth, keys[1] + (1 if b % 2 else 0)]
            for i in range(beats):
                tr.note(t0 + i * beat, beat - 30, ch, line[i % 4], vel - (0 if i == 0 else 10))
        elif style == "drive":
            for i in range(beats * 2):
                tr.note(t0 + i * beat // 2, beat // 2 - 20, ch, r + (12 if i % 4 == 3 else 0), vel - (0 if i % 2 == 0 else 14))
        elif style == "calypso":
            for bt in (0, 1.5, 2, 3.5):
                tr.note(t0 + int(bt * beat), beat // 2, ch, r if bt < 2 else fifth, vel)


DRUMS = {  # steps per bar of 16ths (4/4) or 12 (3/4): note -> pattern string ('x' hit, 'o' soft)
    "none": {},
    "light": {42: "x.x.x.x.x.x.x.x.", 36: "x.......x.......", 75: "....x.......x..."},
    "calypso": {70: "xoxoxoxoxoxoxoxo", 36: "x..x..x.x..x..x.", 38: "....x.......x..."},
    "country": {42: "x.x.x.x.x.x.x.x.", 36: "x.......x.......", 38: "....x.......x..."},
    "bells": {54: "x...x...x...x...", 36: "x...............", 42: "..x...x...x...x."},
    "drive": {42: "xxxxxxxxxxxxxxxx", 36: "x...x...x...x...", 38: "....x.......x..."},
    "boss": {36: "x..x..x.x..x..x.", 38: "....x.......x..x", 42: "x.x.x.x.x.x.x.x.", 47: "..............x."},
    "heavy": {36: "x.x.x..xx.x.x..x", 38: "....x.......x...", 46: "x.x.x.x.x.x.x.x.", 49: "x..............."},
    "waltz": {36: "x...........", 42: "....x...x...", 75: "............"},
    "soft": {51: "x...x...x...x...", 36: "x.........x.....", 37: "....x.......x..."},
}


def lay_drums(tr, style, start, bars, bar_ticks, vel, fill_every=8):
    pat = DRUMS[style]
    for b in range(bars):
        t0 = start + b * bar_ticks
        for key, p in pat.items():
            step = bar_ticks // len(p)
            for i, c in enumerate(p):
                if c in "xo":
                    tr.note(t0 + i * step, step // 2, 9, key, vel if c == "x" else vel - 25)
        if style not in ("none", "waltz") and fill_every and b % fill_every == fill_every - 1:
            step = bar_ticks // 16
            for i in range(12, 16):
                tr.note(t0 + i * step, step // 2, 9, 38 if i % 2 else 45, vel - 10)


def build(name, th):
    beats = th.get("beats", 4)
    bar_ticks = TPQ * beats
    root = KEYS[th["key"]]
    scale = th["scale"]
    form = th["form"]
    phrases = th["phrases"]
    harmony = th["chords"]
    mel_bars, chords = [], []
    for sec in form:
        mel_bars += phrases[sec]
        chords += harmony[sec]
    assert len(mel_bars) == len(chords), name
    bars = len(mel_bars)
    seconds = bars * beats * 60.0 / th["tempo"]
    end = bars * bar_ticks
    conductor = Track(name)
    conductor.meta(0, 0x51, struct.pack(">I", int(60_000_000 / th["tempo"]))[1:])
    conductor.meta(0, 0x58, bytes([beats, 2, 24, 8]))
    tracks = [conductor]
    parts = th["parts"]
    ch = 0
    for part in ("melody", "counter", "accomp", "bass"):
        if part not in parts:
            continue
        prog, vel = parts[part][0], parts[part][1]
        style = parts[part][2] if len(parts[part]) > 2 else None
        tr = Track(part)
        tr.program(0, ch, prog)
        tr.control(0, ch, 7, 100)
        tr.control(0, ch, 91, 40 if part != "bass" else 10)  # reverb send
        tr.control(0, ch, 10, {"melody": 64, "counter": 40, "accomp": 88, "bass": 64}[part])
        if part == "melody":
            lay_melody(tr, ch, mel_bars, 0, bar_ticks, root, scale, th.get("octave", 0), vel)
        elif part == "counter":
            cbars = []
            for sec in form:
                cbars += th["counter"].get(sec, ["." for _ in phrases[sec]])
            lay_melody(tr, ch, cbars, 0, bar_ticks, root, scale, th.get("counter_octave", 0), vel, 0.95)
        elif part == "accomp":
            lay_accomp(tr, ch, chords, 0, bar_ticks, beats, root, scale, style, vel)
        else:
            lay_bass(tr, ch, chords, 0, bar_ticks, beats, root, scale, style, vel)
        tracks.append(tr)
        ch += 1
    if th.get("drums", "none") != "none":
        dr = Track("drums")
        lay_drums(dr, th["drums"], 0, bars, bar_ticks, th.get("drum_vel", 80))
        tracks.append(dr)
    data = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TPQ) + b"".join(t.encode(end) for t in tracks)
    rel = f"music/{name}.mid"
    tmp = os.path.join(ROOT, "asset", rel + ".tmp")
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, os.path.join(ROOT, "asset", rel))
    return rel, seconds


def main():
    os.makedirs(OUT, exist_ok=True)
    manifest = {}
    for name, th in themes.THEMES.items():
        rel, secs = build(name, th)
        manifest[name] = rel
        print(f"compose: {name:12s} {secs:5.1f} s")
        assert secs >= 45, f"{name} is shorter than 45 s"
    tmp = os.path.join(OUT, "music.json.tmp")
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump({"music": manifest}, f, indent=1)
        f.write("\n")
    os.replace(tmp, os.path.join(OUT, "music.json"))


if __name__ == "__main__":
    main()
