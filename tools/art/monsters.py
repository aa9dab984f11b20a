"""Monsters (crab, marmot, penguin), their single balloon and parachute, and the three guards.

Monsters and guards face left like the players; each picture's centre is the body's origin.
"""
import math
from svgkit import (INK, LINE, LINE_BIG, anim, circle, curve, ellipse, frames_json, group, limb,
                    line, path, poly, n)
from characters import eye

MW, MH = 140, 130  # monster pictures
MCX, MCY = 70, 70


def crab(step=0, mood="walk"):
    red, shade, belly = "#ef5a4a", "#c23e36", "#ffb3a0"
    s = math.sin(step * math.pi / 2)
    out = []
    # legs, three a side
    for i in range(3):
        for side in (-1, 1):
            x0 = side * (12 + i * 9)
            kick = (s if (i + (side > 0)) % 2 else -s) * 5
            out.append(limb(x0, 14, x0 + side * 22 + kick, 34 - abs(kick) * 0.4, shade, 5, 3.5,
                            cx=x0 + side * 16, cy=8))
    # claws on raised arms
    snip = 0.5 + 0.5 * math.cos(step * math.pi) if mood == "walk" else 1.0
    lift = -14 if mood == "happy" else 0
    for side in (-1, 1):
        ax, ay = side * 36, -24 + lift + (4 * s * side if mood == "walk" else 0)
        out.append(limb(side * 20, 2, ax, ay + 10, red, 8, 4))
        op = 10 + 8 * snip
        out.append(path(f"M{n(ax)} {n(ay + 12)}q{n(side * 22)} -4 {n(side * 16)} -22"
                        f"q{n(-side * 8)} {n(op * 0.3)} {n(-side * 10)} {n(op * 0.6)}"
                        f"q{n(side * 4)} {n(-op * 0.9)} {n(-side * 8)} {n(-op * 0.8)}"
                        f"q{n(-side * 12)} 10 {n(side * 2)} 22Z", red, INK, 4))
    out.append(ellipse(0, 8, 36, 22, red))
    out.append(path("M-30 16Q0 34 30 16Q0 24 -30 16Z", shade, None))
    out.append(ellipse(-12, -2, 8, 4, "#ffffff", None, extra='opacity="0.4"'))
    # eye stalks
    for ex in (-12, 8):
        out.append(line(ex, -10, ex, -24, INK, 4))
        if mood == "drop":
            out.append(circle(ex, -28, 8, "#ffffff", INK, 3) + eye(ex, -28, "x", 0.8))
        elif mood == "happy":
            out.append(circle(ex, -28, 8, "#ffffff", INK, 3) + eye(ex, -28, "happy"))
        else:
            out.append(circle(ex, -28, 8, "#ffffff", INK, 3) + circle(ex - 2, -28, 3.5, INK, None))
    if mood == "happy":
        out.append(path("M-14 8Q-2 22 10 8Z", "#b8324e", INK, 3))
    elif mood == "drop":
        out.append(ellipse(-2, 12, 5, 6, "#b8324e", INK, 3))
    else:
        out.append(curve("M-12 10q8 6 16 0", INK, 3))
    out.append(ellipse(-22, 8, 5, 3, belly, None, extra='opacity="0.8"'))
    return out


def marmot(step=0, mood="walk"):
    fur, shade, belly = "#b08a63", "#8a6646", "#ecd7b4"
    s = math.sin(step * math.pi / 2)
    out = []
    out.append(path("M18 30q22 0 20 -22q-8 10 -22 8Z", shade))  # tail
    for i, dx in enumerate((-12, 12)):
        k = s if i == 0 else -s
        if mood == "walk":
            out.append(ellipse(dx + 7 * k, 50 - 4 * max(0, k), 11, 7, shade if i else fur))
        else:
            out.append(ellipse(dx + (6 if i else -6), 48, 11, 7, shade if i else fur))
    out.append(ellipse(0, 18, 28, 34, fur))
    out.append(path("M24 6Q28 44 0 52Q18 34 24 6Z", shade, None))
    out.append(ellipse(-6, 26, 16, 22, belly, INK, 3.5))
    # arms
    up = mood == "happy"
    for side, col in ((-1, fur), (1, shade)):
        hx = side * 26
        hy = -22 if up else 10 + 3 * s * side
        out.append(limb(side * 16, 8, hx, hy, col, 9, 4))
    # head
    out += [circle(-22, -40, 8, fur), circle(-22, -40, 3.5, "#e39a8a", None),
            circle(16, -42, 8, fur), circle(16, -42, 3.5, "#e39a8a", None),
            ellipse(-2, -24, 26, 22, fur),
            ellipse(-14, -34, 7, 4, "#ffffff", None, extra='opacity="0.4"'),
            ellipse(-14, -16, 12, 9, belly, INK, 3)]
    out.append(ellipse(-18, -22, 5, 3.5, INK, None))
    out.append(rect_teeth(-15, -12))
    ek = {"walk": "open", "happy": "happy", "drop": "x"}[mood]
    out += [eye(-14, -30, ek), eye(6, -31, ek, 0.9)]
    if mood == "drop":
        out.append(ellipse(-10, -4, 4, 5, "#b8324e", INK, 2.5))
    return out


def rect_teeth(x, y):
    return (f'<rect x="{x}" y="{y}" width="9" height="9" rx="1.5" fill="#ffffff" stroke="{INK}" stroke-width="2.5"/>'
            f'<path d="M{x + 4.5} {y}v9" stroke="{INK}" stroke-width="2"/>')


def penguin(step=0, mood="walk"):
    dark, shade, white, orange = "#2f3a56", "#1f2740", "#f7fbff", "#ff9f2e"
    s = math.sin(step * math.pi / 2)
    out = []
    for i, dx in enumerate((-10, 10)):
        k = (s if i == 0 else -s) if mood == "walk" else 0
        out.append(ellipse(dx - 4 + 5 * k, 54 - 4 * max(0, k), 11, 5, orange))
    out.append(ellipse(0, 14, 28, 42, dark))
    out.append(path("M22 0Q26 48 0 56Q18 32 22 0Z", shade, None))
    out.append(ellipse(-6, 22, 18, 30, white, INK, 3.5))
    up = mood == "happy"
    flap = 10 * s if mood == "walk" else 0
    for side in (-1, 1):
        a = (-60 if up else 0) * side + flap * side
        out.append(group(path(f"M{side * 24} 0q{side * 14} 16 {side * 6} 38q{-side * 8} -16 {-side * 8} -34Z", dark),
                         0, 0, a, side * 24, 0))
    out.append(ellipse(-10, -22, 8, 4, "#ffffff", None, extra='opacity="0.3"'))
    out.append(path("M-24 -14l-16 4l16 6Z", orange, INK, 3))
    ek = {"walk": "open", "happy": "happy", "drop": "x"}[mood]
    out += [circle(-12, -20, 7, white, None), eye(-12, -20, ek), circle(6, -21, 6, white, None), eye(6, -21, ek, 0.8)]
    out.append(ellipse(-16, -8, 5, 3, "#ff9cb5", None, extra='opacity="0.6"'))
    # a little knitted cap: penguins live in the snowy valley
    out += [path("M-22 -34Q-2 -60 20 -34Z", "#e8473f", INK, 3.5), circle(0, -52, 6, "#ffffff", INK, 3)]
    return out


MONSTERS = {"crab": crab, "marmot": marmot, "penguin": penguin}


def monster_frames(fn, mood, count, rot_drop=False):
    fr = []
    for i in range(count):
        body = fn(i, mood)
        if mood == "drop":
            body = [group(body, 0, 0, 180 + (-12 if i % 2 else 12), 0, -4)]
        elif mood == "happy":
            body = [group(body, 0, -3 * (i % 2), 6 if i % 2 else -6, 0, 40)]
        fr.append(group(body, MCX, MCY))
    return fr


def build_monsters(out_anims):
    for kind, fn in MONSTERS.items():
        a = {
            f"{kind}_walk": anim(f"actor/{kind}", "walk", monster_frames(fn, "walk", 4), MW, MH, 8),
            f"{kind}_happy": anim(f"actor/{kind}", "happy", monster_frames(fn, "happy", 2), MW, MH, 6),
            f"{kind}_drop": anim(f"actor/{kind}", "drop", monster_frames(fn, "drop", 2), MW, MH, 8),
        }
        frames_json(f"actor/{kind}.frames.json", a)
        out_anims.update(a)


# ------------------------------------------------- the monsters' balloon and parachute
KW, KH = 110, 150


def monster_balloon(squash=0.0):
    cx, cy = KW / 2, 46
    rx, ry = 30 * (1 + squash), 36 * (1 - squash)
    return [curve(f"M{n(cx)} {n(cy + ry + 6)}Q{n(cx + 8)} 110 {n(cx)} {KH - 2}", INK, 2.5),
            poly([(cx - 5, cy + ry + 8), (cx + 5, cy + ry + 8), (cx, cy + ry - 2)], "#6b3fa8", INK, 3),
            ellipse(cx, cy, rx, ry, "#9b6bd1"),
            # stripes: monsters' balloons are striped, players' carry a mark
            path(f"M{n(cx - rx + 4)} {n(cy - 10)}Q{n(cx)} {n(cy - 2)} {n(cx + rx - 4)} {n(cy - 10)}", "none",
                 "#e7d6ff", 6),
            path(f"M{n(cx - rx + 6)} {n(cy + 12)}Q{n(cx)} {n(cy + 20)} {n(cx + rx - 6)} {n(cy + 12)}", "none",
                 "#e7d6ff", 6),
            ellipse(cx, cy, rx, ry, "none"),
            ellipse(cx - 12, cy - 18, 6, 10, "#ffffff", None, extra='opacity="0.55"')]


def monster_burst(step):
    from svgkit import star_points
    cx, cy = KW / 2, 46
    out = [curve(f"M{n(cx)} {n(cy + 40 + step * 10)}Q{n(cx + 8)} 110 {n(cx)} {KH - 2}", INK, 2.5)]
    if step == 0:
        out.append(poly(star_points(cx, cy, 42, 22, 7), "#ffffff", INK, 4))
        out.append(poly(star_points(cx, cy, 26, 12, 7, -60), "#9b6bd1", None))
    else:
        sp = 1 + 0.7 * step
        for dx, dy, a in ((-26, -22, 20), (24, -26, -30), (-30, 10, 70), (28, 12, -60), (0, -34, 0)):
            out.append(group(poly([(-10, -5), (10, -3), (4, 7)], "#9b6bd1", INK, 2.5),
                             cx + dx * sp, cy + dy * sp + step * 8, a + step * 50))
    return out


PW, PH = 180, 170


def parachute(sway):
    cx = PW / 2
    out = []
    for dx in (-64, -22, 22, 64):
        out.append(line(cx + dx, 62, cx + sway * 0.3, PH - 2, INK, 2.5))
    out.append(path(f"M{n(cx - 78)} 64Q{n(cx - 70)} 6 {n(cx)} 6Q{n(cx + 70)} 6 {n(cx + 78)} 64"
                    f"Q{n(cx + 56)} 52 {n(cx + 39)} 64Q{n(cx + 20)} 52 {n(cx)} 64"
                    f"Q{n(cx - 20)} 52 {n(cx - 39)} 64Q{n(cx - 56)} 52 {n(cx - 78)} 64Z", "#ffffff"))
    out.append(path(f"M{n(cx - 39)} 64Q{n(cx - 36)} 14 {n(cx)} 6Q{n(cx - 14)} 20 {n(cx)} 64"
                    f"Q{n(cx - 20)} 52 {n(cx - 39)} 64Z", "#9b6bd1", INK, 3))
    out.append(path(f"M{n(cx + 39)} 64Q{n(cx + 36)} 14 {n(cx)} 6Q{n(cx + 14)} 20 {n(cx)} 64"
                    f"Q{n(cx + 20)} 52 {n(cx + 39)} 64Z", "#9b6bd1", INK, 3))
    return [group(out, 0, 0, sway, cx, PH)]


def build_monster_balloon(out_anims):
    a = {
        "balloon_normal": anim("actor/monster_balloon", "normal", [monster_balloon(), monster_balloon(0.04)],
                               KW, KH, 2, True, offset=[0, -KH // 2]),
        "balloon_explode": anim("actor/monster_balloon", "explode",
                                [monster_balloon(-0.08)] + [monster_burst(s) for s in range(3)],
                                KW, KH, 16, False, offset=[0, -KH // 2]),
    }
    # the parachute is drawn bigger, so it has its own picture size
    a["parachute_open"] = anim("actor/monster_balloon", "parachute", [parachute(-5), parachute(5)], PW, PH, 2,
                               True, offset=[0, -PH // 2])
    frames_json("actor/monster_balloon.frames.json", a)
    out_anims.update(a)


BUILDERS = [build_monsters, build_monster_balloon]
