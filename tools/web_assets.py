#!/usr/bin/env python3
"""Makes the assets of the web build from the game's own (asset/ -> OUT):

- every SVG rasterised with rsvg-convert at the scales the game shows ("NAME.svg@S.png"), and
  "pictures.json" with each picture's natural size and scales, so sizes stay exact;
- every MIDI theme rendered with fluidsynth (the soundfont the native game plays them with) to
  OGG beside it ("NAME.ogg"), looping from its start to the end of its last bar (LOOPSTART and
  LOOPLENGTH, which SDL_mixer reads), without the reverb tail;
- every WAV effect compressed to OGG beside it ("NAME.ogg");
- the CJK font cut (pyftsubset) to the characters the game's texts use ("font/game.ttf");
- everything else copied as it is.

Only files whose sources changed are made again.
    web_assets.py ROOT OUT [JOBS]
"""
import concurrent.futures
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

SCALES = (0.5, 1.0)  # 1280- and 2560-pixel-wide frames; others are resampled from the next above
RATE = 44100


def scale_text(s):
    t = f"{s:.3f}".rstrip("0").rstrip(".")
    return t


def fresh(out, *sources):
    return os.path.exists(out) and all(os.path.getmtime(out) >= os.path.getmtime(s) for s in sources)


def length_px(value):
    m = re.fullmatch(r"\s*([0-9.]+)\s*(px)?\s*", value or "")
    return float(m.group(1)) if m else 0.0


def natural_size(path):
    """The size librsvg gives the picture: width and height in pixels, else the viewBox."""
    with open(path, encoding="utf-8") as f:
        head = f.read(4096)
    tag = re.search(r"<svg\b[^>]*>", head, re.S)
    if not tag:
        return None
    attrs = dict(re.findall(r'([\w:-]+)\s*=\s*"([^"]*)"', tag.group(0)))
    w, h = length_px(attrs.get("width")), length_px(attrs.get("height"))
    if (w <= 0 or h <= 0) and "viewBox" in attrs:
        parts = [float(v) for v in re.split(r"[\s,]+", attrs["viewBox"].strip())]
        if len(parts) == 4:
            w, h = parts[2], parts[3]
    return (w, h) if w > 0 and h > 0 else None


def rasterise(src, dst_base):
    size = natural_size(src)
    if not size:
        print(f"web_assets: no size, skipped: {src}", file=sys.stderr)
        return None
    for s in SCALES:
        out = f"{dst_base}@{scale_text(s)}.png"
        if fresh(out, src):
            continue
        w = max(1, int(-(-size[0] * s // 1)))
        h = max(1, int(-(-size[1] * s // 1)))
        subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), "-o", out + ".tmp", src], check=True)
        os.replace(out + ".tmp", out)
    return {"w": size[0], "h": size[1], "scales": list(SCALES)}


def midi_seconds(path):
    """Time of the last event (end of track) of a standard MIDI file, through its tempo map."""
    data = open(path, "rb").read()
    if data[:4] != b"MThd":
        raise ValueError("not a MIDI file")
    division = struct.unpack(">H", data[12:14])[0]
    pos = 8 + struct.unpack(">I", data[4:8])[0]
    tempos, last_tick = [], 0
    while pos + 8 <= len(data):
        kind, size = data[pos:pos + 4], struct.unpack(">I", data[pos + 4:pos + 8])[0]
        body, pos = data[pos + 8:pos + 8 + size], pos + 8 + size
        if kind != b"MTrk":
            continue
        i, tick, status = 0, 0, 0
        while i < len(body):
            delta = 0
            while True:
                b = body[i]; i += 1
                delta = (delta << 7) | (b & 0x7F)
                if not b & 0x80:
                    break
            tick += delta
            b = body[i]
            if b & 0x80:
                status = b; i += 1
            if status == 0xFF:
                meta = body[i]; i += 1
                n = 0
                while True:
                    c = body[i]; i += 1
                    n = (n << 7) | (c & 0x7F)
                    if not c & 0x80:
                        break
                if meta == 0x51:
                    tempos.append((tick, int.from_bytes(body[i:i + 3], "big")))
                i += n
            elif status in (0xF0, 0xF7):
                n = 0
                while True:
                    c = body[i]; i += 1
                    n = (n << 7) | (c & 0x7F)
                    if not c & 0x80:
                        break
                i += n
            else:
                i += 1 if (status & 0xF0) in (0xC0, 0xD0) else 2
        last_tick = max(last_tick, tick)
    tempos.sort()
    seconds, tick, tempo = 0.0, 0, 500000
    for t, value in tempos:
        if t > last_tick:
            break
        seconds += (t - tick) * tempo / 1e6 / division
        tick, tempo = t, value
    return seconds + (last_tick - tick) * tempo / 1e6 / division


def soundfont():
    for p in ("/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"):
        if os.path.exists(p):
            return p
    raise SystemExit("web_assets: no General MIDI soundfont (timgm6mb-soundfont)")


def render_midi(src, dst):
    if fresh(dst, src):
        return
    loop = int(round(midi_seconds(src) * RATE))
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "music.wav")
        subprocess.run(["fluidsynth", "-q", "-n", "-i", "-F", wav, "-r", str(RATE), "-g", "0.5",
                        soundfont(), src], check=True, stdout=subprocess.DEVNULL)
        # The loop ends where the music does; the tail after it is cut.
        subprocess.run(["oggenc", "-Q", "-q", "2", "-c", "LOOPSTART=0", "-c", f"LOOPLENGTH={loop}",
                        "-o", dst + ".tmp", wav], check=True)
    os.replace(dst + ".tmp", dst)


def compress_wav(src, dst):
    if fresh(dst, src):
        return
    subprocess.run(["oggenc", "-Q", "-q", "4", "-o", dst + ".tmp", src], check=True)
    os.replace(dst + ".tmp", dst)


def game_text_characters(root):
    chars = set(chr(c) for c in range(0x20, 0x7F))
    for base in ("asset", "global", "element", "scene", "engine", "app", "network"):
        for dirpath, _, names in os.walk(os.path.join(root, base)):
            for n in names:
                if n.endswith((".json", ".cpp", ".h")):
                    with open(os.path.join(dirpath, n), encoding="utf-8", errors="ignore") as f:
                        chars.update(ch for ch in f.read() if ord(ch) > 0x7F)
    return "".join(sorted(chars))


def cut_font(root, out):
    dst = os.path.join(out, "font", "game.ttf")
    src = next((p for p in ("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",) if os.path.exists(p)), None)
    if not src:
        raise SystemExit("web_assets: no CJK font (fonts-wqy-microhei)")
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt", delete=False) as t:
        t.write(game_text_characters(root))
    try:
        subprocess.run(["/usr/bin/python3", "-m", "fontTools.subset", src, "--font-number=0", f"--text-file={t.name}",
                        "--layout-features=*", "--output-file=" + dst + ".tmp"], check=True)
        os.replace(dst + ".tmp", dst)
    finally:
        os.unlink(t.name)


def main():
    root, out = sys.argv[1], sys.argv[2]
    jobs = int(sys.argv[3]) if len(sys.argv) > 3 else os.cpu_count()
    src_dir = os.path.join(root, "asset")
    pictures, work = {}, []
    made = {os.path.join(out, "pictures.json"), os.path.join(out, "font", "game.ttf")}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for dirpath, _, names in os.walk(src_dir):
            rel_dir = os.path.relpath(dirpath, src_dir)
            os.makedirs(os.path.join(out, rel_dir), exist_ok=True)
            for n in sorted(names):
                src = os.path.join(dirpath, n)
                rel = os.path.normpath(os.path.join(rel_dir, n))
                dst = os.path.join(out, rel)
                if n.endswith(".svg"):
                    work.append((rel, pool.submit(rasterise, src, dst)))
                    made.update(f"{dst}@{scale_text(s)}.png" for s in SCALES)
                elif n.endswith(".mid"):
                    work.append((None, pool.submit(render_midi, src, dst[:-4] + ".ogg")))
                    made.add(dst[:-4] + ".ogg")
                elif n.endswith(".wav"):
                    work.append((False, pool.submit(compress_wav, src, dst[:-4] + ".ogg")))
                    made.add(dst[:-4] + ".ogg")
                else:
                    if not fresh(dst, src):
                        shutil.copy2(src, dst)
                    made.add(dst)
        font = pool.submit(cut_font, root, out)
        for rel, f in work:
            r = f.result()
            if rel and r:
                pictures[rel] = r
        font.result()
    with open(os.path.join(out, "pictures.json"), "w") as f:
        json.dump(pictures, f, sort_keys=True, separators=(",", ":"))
    # What the sources no longer make does not stay in the page's data.
    for dirpath, _, names in os.walk(out):
        for n in names:
            if os.path.join(dirpath, n) not in made:
                os.unlink(os.path.join(dirpath, n))
    print(f"web_assets: {len(pictures)} pictures at scales {SCALES}, "
          f"{sum(1 for r, _ in work if r is None)} themes, {sum(1 for r, _ in work if r is False)} effects, font cut")


if __name__ == "__main__":
    main()
