"""Small helpers for writing Zephyrkin's hand-made SVG pictures as compact text.

Every picture is a standalone SVG whose width/height/viewBox equal its size in field pixels.
Shapes use the shared palette and outline below (see docs/ART.md).
"""
import json
import math
import os

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSET = os.path.join(ROOT, "asset")

INK = "#3a2833"  # the one outline colour of the whole game
LINE = 5  # characters and monsters
LINE_BIG = 7  # guards, boss, panels
LINE_SMALL = 4  # props, icons

SEATS = {  # seat colour, shade, mark
    "pink": ("#ff6fa8", "#d94a86", "heart"),
    "blue": ("#4aa3ff", "#2f78d0", "star"),
    "yellow": ("#ffd23f", "#e0a81c", "diamond"),
    "green": ("#4cd07a", "#2fa05a", "clover"),
}


def n(v):
    """Compact number text: integers without a dot, others with one decimal."""
    r = round(v, 1)
    if abs(r - round(r)) < 1e-9:
        return str(int(round(r)))
    return f"{r:.1f}"


def pts(points):
    return " ".join(f"{n(x)},{n(y)}" for x, y in points)


def st(fill, stroke=INK, width=LINE, extra=""):
    s = f'fill="{fill}"'
    if stroke:
        s += f' stroke="{stroke}" stroke-width="{n(width)}" stroke-linejoin="round" stroke-linecap="round"'
    if extra:
        s += " " + extra
    return s


def circle(cx, cy, r, fill, stroke=INK, width=LINE, extra=""):
    return f'<circle cx="{n(cx)}" cy="{n(cy)}" r="{n(r)}" {st(fill, stroke, width, extra)}/>'


def ellipse(cx, cy, rx, ry, fill, stroke=INK, width=LINE, extra=""):
    return f'<ellipse cx="{n(cx)}" cy="{n(cy)}" rx="{n(rx)}" ry="{n(ry)}" {st(fill, stroke, width, extra)}/>'


def rect(x, y, w, h, fill, rx=0, stroke=INK, width=LINE, extra=""):
    r = f' rx="{n(rx)}"' if rx else ""
    return f'<rect x="{n(x)}" y="{n(y)}" width="{n(w)}" height="{n(h)}"{r} {st(fill, stroke, width, extra)}/>'


def path(d, fill, stroke=INK, width=LINE, extra=""):
    return f'<path d="{d}" {st(fill, stroke, width, extra)}/>'


def poly(points, fill, stroke=INK, width=LINE, extra=""):
    return f'<polygon points="{pts(points)}" {st(fill, stroke, width, extra)}/>'


def line(x1, y1, x2, y2, color=INK, width=LINE, extra=""):
    return (f'<path d="M{n(x1)} {n(y1)}L{n(x2)} {n(y2)}" fill="none" stroke="{color}" '
            f'stroke-width="{n(width)}" stroke-linecap="round" {extra}/>')


def curve(d, color=INK, width=LINE, extra=""):
    return (f'<path d="{d}" fill="none" stroke="{color}" stroke-width="{n(width)}" '
            f'stroke-linecap="round" stroke-linejoin="round" {extra}/>')


def limb(x1, y1, x2, y2, fill, thick, width=LINE, cx=None, cy=None):
    """A rounded limb with outline: a dark wide stroke under a coloured one."""
    if cx is None:
        d = f"M{n(x1)} {n(y1)}L{n(x2)} {n(y2)}"
    else:
        d = f"M{n(x1)} {n(y1)}Q{n(cx)} {n(cy)} {n(x2)} {n(y2)}"
    return curve(d, INK, thick + 2 * width) + curve(d, fill, thick)


def group(body, tx=0, ty=0, rot=0, rcx=0, rcy=0, sx=1, sy=None, extra=""):
    t = []
    if tx or ty:
        t.append(f"translate({n(tx)} {n(ty)})")
    if rot:
        t.append(f"rotate({n(rot)} {n(rcx)} {n(rcy)})")
    if sy is None:
        sy = sx
    if sx != 1 or sy != 1:
        t.append(f"scale({n(sx)} {n(sy)})" if sx != sy else f"scale({n(sx)})")
    tr = f' transform="{" ".join(t)}"' if t else ""
    ex = f" {extra}" if extra else ""
    return f"<g{tr}{ex}>{''.join(body) if isinstance(body, list) else body}</g>"


def mirror(body, w):
    """Mirror horizontally inside a picture of width w."""
    return f'<g transform="matrix(-1 0 0 1 {n(w)} 0)">{"".join(body) if isinstance(body, list) else body}</g>'


def star_points(cx, cy, r_out, r_in, k=5, rot=-90):
    p = []
    for i in range(2 * k):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / k)
        p.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return p


def heart_d(cx, cy, s):
    """Heart path of half-width s centred at (cx, cy)."""
    return (f"M{n(cx)} {n(cy + s * 0.9)}"
            f"C{n(cx - s * 1.3)} {n(cy + s * 0.1)} {n(cx - s * 1.1)} {n(cy - s * 1.0)} {n(cx)} {n(cy - s * 0.45)}"
            f"C{n(cx + s * 1.1)} {n(cy - s * 1.0)} {n(cx + s * 1.3)} {n(cy + s * 0.1)} {n(cx)} {n(cy + s * 0.9)}Z")


def mark(kind, cx, cy, s, fill="#ffffff", stroke=INK, width=3):
    """The seat marks: heart (P1), star (P2), diamond (P3), clover (P4)."""
    if kind == "heart":
        return path(heart_d(cx, cy, s), fill, stroke, width)
    if kind == "star":
        return poly(star_points(cx, cy, s * 1.05, s * 0.45), fill, stroke, width)
    if kind == "diamond":
        return poly([(cx, cy - s), (cx + s * 0.7, cy), (cx, cy + s), (cx - s * 0.7, cy)], fill, stroke, width)
    if kind == "clover":
        r = s * 0.42
        out = [line(cx, cy, cx + s * 0.3, cy + s * 1.0, stroke, width + 2)]
        for dx, dy in ((0, -1), (1, 0), (0, 1), (-1, 0)):
            out.append(circle(cx + dx * r, cy + dy * r, r, fill, stroke, width))
        out.append(circle(cx, cy, r * 0.8, fill, None))
        return "".join(out)
    raise ValueError(kind)


def gradient(gid, stops, x1=0, y1=0, x2=0, y2=1):
    s = "".join(f'<stop offset="{o}" stop-color="{c}"/>' for o, c in stops)
    return (f'<linearGradient id="{gid}" x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}">{s}</linearGradient>')


def radial(gid, stops):
    s = "".join(
        f'<stop offset="{o}" stop-color="{c[0]}" stop-opacity="{c[1]}"/>' if isinstance(c, tuple)
        else f'<stop offset="{o}" stop-color="{c}"/>' for o, c in stops)
    return f'<radialGradient id="{gid}">{s}</radialGradient>'


def svg(w, h, body, defs=""):
    d = f"<defs>{defs}</defs>" if defs else ""
    content = "".join(body) if isinstance(body, list) else body
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{n(w)}" height="{n(h)}" '
            f'viewBox="0 0 {n(w)} {n(h)}">{d}{content}</svg>\n')


WRITTEN = []


def write(rel, text):
    """Writes asset/<rel> (only when changed) and remembers it."""
    full = os.path.join(ASSET, rel)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    old = None
    if os.path.exists(full):
        with open(full, encoding="utf-8") as f:
            old = f.read()
    if old != text:
        tmp = full + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(tmp, full)
    WRITTEN.append(rel)
    return rel


def frames_json(rel, animations):
    """animations: name -> dict(fps, loop, frames[, offset, scale])."""
    out = {"animations": {}}
    for name, a in animations.items():
        e = {"fps": a["fps"], "loop": a["loop"], "frames": a["frames"]}
        if "offset" in a:
            e["offset"] = a["offset"]
        if "scale" in a:
            e["scale"] = a["scale"]
        out["animations"][name] = e
    write(rel, json.dumps(out, indent=1) + "\n")


def anim(prefix, name, frames, w, h, fps, loop=True, offset=None):
    """Writes frames (list of SVG body strings) as <prefix>/<name>_<i>.svg; returns an entry."""
    files = []
    for i, body in enumerate(frames):
        files.append(write(f"{prefix}/{name}_{i}.svg", svg(w, h, body)))
    e = {"fps": fps, "loop": loop, "frames": files}
    if offset:
        e["offset"] = offset
    return e
