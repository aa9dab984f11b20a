#!/usr/bin/python3
"""Levels of a rendered 16-bit WAV (zephyrkin --audio-out FILE): per window of time, the RMS and
peak in dBFS and the samples at full scale; then the whole file's figures.

    tools/audio_levels.py FILE.wav [--window SECONDS] [--skip SECONDS]
"""
import argparse
import array
import math
import sys
import wave

FULL = 32768.0


def db(x):
    return 20.0 * math.log10(x) if x > 0 else float("-inf")


def read(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            sys.exit(f"{path}: not 16-bit PCM")
        rate, channels = w.getframerate(), w.getnchannels()
        data = array.array("h")
        data.frombytes(w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        data.byteswap()
    return rate, channels, data


def windows(rate, channels, data, seconds, skip=0.0):
    step = max(1, int(rate * seconds)) * channels
    start = int(rate * skip) * channels
    for i in range(start, len(data), step):
        part = data[i:i + step]
        if not part:
            break
        peak = max(abs(v) for v in part)
        rms = math.sqrt(sum(v * v for v in part) / len(part))
        clipped = sum(1 for v in part if v >= 32767 or v <= -32768)
        yield i / channels / rate, rms / FULL, peak / FULL, clipped


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("wav")
    ap.add_argument("--window", type=float, default=1.0)
    ap.add_argument("--skip", type=float, default=0.0, help="seconds left out at the start")
    a = ap.parse_args()
    rate, channels, data = read(a.wav)
    rows = list(windows(rate, channels, data, a.window, a.skip))
    print(f"{a.wav}: {len(data) / channels / rate:.2f} s, {rate} Hz, {channels} channels")
    print(f"{'time s':>7} {'RMS dBFS':>9} {'peak dBFS':>10} {'clipped':>8}")
    for t, rms, peak, clipped in rows:
        print(f"{t:7.1f} {db(rms):9.1f} {db(peak):10.1f} {clipped:8d}")
    total_clipped = sum(r[3] for r in rows)
    seconds = max(1e-9, sum(1 for _ in rows) * a.window)
    loud = [r for r in rows if r[1] > 0]
    print(f"clipped samples: {total_clipped} ({total_clipped / seconds:.1f} per second)")
    if loud:
        print(f"RMS dBFS: min {db(min(r[1] for r in loud)):.1f}, max {db(max(r[1] for r in loud)):.1f}; "
              f"peak dBFS: max {db(max(r[2] for r in rows)):.1f}")


if __name__ == "__main__":
    main()
