#!/usr/bin/env python3
"""Zephyrkin's little sound-effect synthesiser (stdlib only).

Each preset in presets.json describes one sound as a list of layers. A layer is a tone with:
  wave      "square" | "saw" | "sine" | "triangle" | "noise"
  freq      start frequency in Hz, slide (Hz per second, may be negative), vib (depth, rate)
  arp       list of [time, frequency multiplier] steps (a little melody inside one sound)
  env       attack, sustain, release in seconds; punch (0..1 extra level at the start of sustain)
  duty      square duty (0..1); lowpass (0..1, 1 = open); delay (start offset in seconds); gain
Every sound is rendered at 44.1 kHz, 16-bit mono, faded in and out (no clicks) and normalised
to the same loudness (capped below full scale). Random parts use a fixed seed per preset, so the output never changes.

Run: python3 tools/sfx/sfxgen.py   -> writes asset/sfx/<name>.wav and asset/sfx/sounds.json
"""
import json
import math
import os
import random
import struct
import wave

RATE = 44100
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
OUT = os.path.join(ROOT, "asset", "sfx")
PEAK = 0.9  # no sound peaks above this
RMS = 0.16  # every sound is brought to this loudness (root mean square over its loud part)


def osc(wave_kind, phase, duty, rnd, state):
    p = phase % 1.0
    if wave_kind == "square":
        return 1.0 if p < duty else -1.0
    if wave_kind == "saw":
        return 2.0 * p - 1.0
    if wave_kind == "sine":
        return math.sin(2 * math.pi * p)
    if wave_kind == "triangle":
        return 4.0 * p - 1.0 if p < 0.5 else 3.0 - 4.0 * p
    # noise: a new random value each half period, like the old chips
    if p < state["last"]:
        state["value"] = rnd.uniform(-1, 1)
    state["last"] = p
    return state["value"]


def render_layer(layer, total, rnd):
    a = layer.get("attack", 0.005)
    s = layer.get("sustain", 0.1)
    r = layer.get("release", 0.1)
    punch = layer.get("punch", 0.0)
    delay = layer.get("delay", 0.0)
    f0 = layer.get("freq", 440.0)
    slide = layer.get("slide", 0.0)
    vib_d, vib_r = layer.get("vib", [0.0, 0.0])
    duty = layer.get("duty", 0.5)
    duty_slide = layer.get("duty_slide", 0.0)
    lp = layer.get("lowpass", 1.0)
    gain = layer.get("gain", 1.0)
    arp = sorted(layer.get("arp", []))
    kind = layer.get("wave", "square")
    length = a + s + r
    out = [0.0] * total
    phase = 0.0
    state = {"last": 1.0, "value": 0.0}
    filt = 0.0
    start = int(delay * RATE)
    for i in range(int(length * RATE)):
        j = start + i
        if j >= total:
            break
        t = i / RATE
        mult = 1.0
        for at, m in arp:
            if t >= at:
                mult = m
        f = max(20.0, (f0 + slide * t) * mult * (1 + vib_d * math.sin(2 * math.pi * vib_r * t)))
        phase += f / RATE
        v = osc(kind, phase, min(0.95, max(0.05, duty + duty_slide * t)), rnd, state)
        if t < a:
            env = t / a
        elif t < a + s:
            env = 1.0 + punch * (1 - (t - a) / s)
        else:
            env = max(0.0, 1.0 - (t - a - s) / r) ** 1.5
        filt += (v - filt) * lp
        out[j] += filt * env * gain
    return out


def render(preset, seed):
    rnd = random.Random(seed)
    layers = preset["layers"]
    total = int(max(l.get("delay", 0) + l.get("attack", 0.005) + l.get("sustain", 0.1) + l.get("release", 0.1)
                    for l in layers) * RATE) + 1
    mix = [0.0] * total
    for layer in layers:
        for i, v in enumerate(render_layer(layer, total, rnd)):
            mix[i] += v
    # remove any DC offset, then short fades at both ends so nothing clicks
    mean = sum(mix) / len(mix)
    mix = [v - mean for v in mix]
    fade = min(int(0.004 * RATE), len(mix) // 4)
    for i in range(fade):
        k = i / fade
        mix[i] *= k
        mix[-1 - i] *= k
    peak = max(1e-9, max(abs(v) for v in mix))
    loud = sorted((abs(v) for v in mix), reverse=True)[: max(1, len(mix) // 2)]
    rms = max(1e-9, math.sqrt(sum(v * v for v in loud) / len(loud)))
    scale = min(PEAK / peak, RMS / rms)
    return [v * scale for v in mix]


def write_wav(path, samples):
    tmp = path + ".tmp"
    with wave.open(tmp, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, v)) * 32767)) for v in samples))
    os.replace(tmp, path)


def main():
    with open(os.path.join(HERE, "presets.json"), encoding="utf-8") as f:
        presets = json.load(f)
    os.makedirs(OUT, exist_ok=True)
    manifest = {}
    for k, (role, preset) in enumerate(sorted(presets["sounds"].items())):
        name = preset.get("file", role)
        rel = f"sfx/{name}.wav"
        if name not in {os.path.splitext(os.path.basename(v))[0] for v in manifest.values()}:
            write_wav(os.path.join(ROOT, "asset", rel), render(preset, preset.get("seed", 1000 + k)))
        manifest[role] = rel
    for role, same in presets.get("aliases", {}).items():
        manifest[role] = manifest[same]
    tmp = os.path.join(OUT, "sounds.json.tmp")
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump({"sounds": dict(sorted(manifest.items()))}, f, indent=1)
        f.write("\n")
    os.replace(tmp, os.path.join(OUT, "sounds.json"))
    print(f"sfxgen: {len(manifest)} roles")


if __name__ == "__main__":
    main()
