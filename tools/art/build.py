#!/usr/bin/env python3
"""Writes every Zephyrkin picture (SVG) and SpriteFrames file under asset/.

Run: python3 tools/art/build.py            (writes asset/...)
     python3 tools/art/build.py --sheet DIR (also renders contact sheets, needs rsvg-convert+montage)
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import svgkit  # noqa: E402
import characters  # noqa: E402

BUILDERS = [characters.build_characters, characters.build_balloons, characters.build_emoji]
for mod in ("monsters", "guards", "boss", "items", "ui", "backgrounds", "titles"):
    try:
        m = __import__(mod)
        BUILDERS += m.BUILDERS
    except ModuleNotFoundError as e:
        if e.name != mod:
            raise


def main():
    anims = {}
    for b in BUILDERS:
        b(anims)
    print(f"build.py: {len(svgkit.WRITTEN)} files, {len(anims)} animations")
    if "--sheet" in sys.argv:
        import subprocess
        import tempfile
        out = sys.argv[sys.argv.index("--sheet") + 1]
        os.makedirs(out, exist_ok=True)
        groups = {}
        for rel in svgkit.WRITTEN:
            if rel.endswith(".svg"):
                groups.setdefault(rel.split("/")[1] if rel.startswith("actor") else rel.split("/")[0] + "_" + rel.split("/")[1], []).append(rel)
        only = sys.argv[sys.argv.index("--only") + 1].split(",") if "--only" in sys.argv else None
        for g, files in groups.items():
            if only and g not in only:
                continue
            with tempfile.TemporaryDirectory() as td:
                pngs = []
                for i, rel in enumerate(files):
                    p = os.path.join(td, f"{i:04d}.png")
                    subprocess.run(["rsvg-convert", "-b", "#d8d0c8", "-o", p, os.path.join(svgkit.ASSET, rel)], check=True)
                    pngs.append(p)
                subprocess.run(["montage", *pngs, "-tile", "8x", "-geometry", "+4+4", "-background", "#888",
                                os.path.join(out, f"{g}.png")], check=True)
            print("sheet", g, len(files))


if __name__ == "__main__":
    main()
