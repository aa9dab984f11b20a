#!/usr/bin/python3
"""Draws the game's icon from its own art: the fox of asset/actor/fox under a blue and a pink
balloon, on a round sky tile. Writes packaging/icons/zephyrkin.svg and, with rsvg-convert, the
PNG sizes the desktop wants (packaging/icons/<N>x<N>/zephyrkin.png).

    tools/make_icon.py
"""
import pathlib
import re
import subprocess

ROOT = pathlib.Path(__file__).resolve().parent.parent
SIZES = (48, 64, 128, 256, 512)


def inner(svg_path):
    """The drawing inside a picture's <svg> element."""
    text = (ROOT / svg_path).read_text()
    return re.sub(r"^<svg[^>]*>|</svg>\s*$", "", text.strip())


def main():
    fox = inner("asset/actor/fox/idle_0.svg")  # 160 x 160, centred on (80, 80)
    blue = inner("asset/actor/balloon/blue/left_normal_0.svg")  # 140 x 170, string at the bottom
    pink = inner("asset/actor/balloon/pink/right_normal_0.svg")
    svg = f"""<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">
<defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="#8fd3ff"/><stop offset="1" stop-color="#d9f1ff"/></linearGradient></defs>
<rect x="16" y="16" width="480" height="480" rx="104" fill="url(#sky)" stroke="#3a2833" stroke-width="10"/>
<ellipse cx="392" cy="118" rx="62" ry="24" fill="#ffffff" opacity="0.85"/>
<ellipse cx="110" cy="396" rx="70" ry="22" fill="#ffffff" opacity="0.7"/>
<g transform="translate(82 80) scale(1.25)">{blue}</g>
<g transform="translate(240 78) scale(1.25)">{pink}</g>
<g transform="translate(112 214) scale(1.8)">{fox}</g>
</svg>
"""
    out = ROOT / "packaging" / "icons"
    out.mkdir(parents=True, exist_ok=True)
    (out / "zephyrkin.svg").write_text(svg)
    for n in SIZES:
        d = out / f"{n}x{n}"
        d.mkdir(exist_ok=True)
        subprocess.run(["rsvg-convert", "-w", str(n), "-h", str(n), "-o", str(d / "zephyrkin.png"),
                        str(out / "zephyrkin.svg")], check=True)


if __name__ == "__main__":
    main()
