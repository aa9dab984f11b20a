"""The three player animals (bear, fox, pig), their balloons and the emoji bubbles.

Characters are drawn facing left in a 160 x 160 picture whose centre is the body's origin;
the feet rest at y = +62 from the centre. Hands are raised to (-40, -34) and (38, -34), where the
balloon strings end.
"""
import math
from svgkit import (INK, LINE, SEATS, anim, circle, curve, ellipse, frames_json, group, limb,
                    line, mark, path, poly, n)

W = H = 160
CX, CY = 80, 80

ANIMALS = {
    "bear": dict(fur="#b5763f", shade="#8e5a2e", light="#f1d2a3", nose=INK),
    "fox": dict(fur="#f08a34", shade="#c9661f", light="#fff2df", nose=INK),
    "pig": dict(fur="#f7a9bd", shade="#e07f9a", light="#ffd3de", nose="#c8577a"),
}


def eye(x, y, kind, s=1.0):
    if kind == "open":
        return circle(x, y, 5 * s, INK, None) + circle(x - 1.5, y - 2, 1.8 * s, "#ffffff", None)
    if kind == "closed":
        return curve(f"M{n(x - 5)} {n(y)}Q{n(x)} {n(y + 4)} {n(x + 5)} {n(y)}", INK, 3)
    if kind == "happy":
        return curve(f"M{n(x - 5)} {n(y + 2)}Q{n(x)} {n(y - 5)} {n(x + 5)} {n(y + 2)}", INK, 3)
    if kind == "x":
        return line(x - 4, y - 4, x + 4, y + 4, INK, 3) + line(x - 4, y + 4, x + 4, y - 4, INK, 3)
    if kind == "wide":
        return circle(x, y, 6.5, "#ffffff", INK, 2.5) + circle(x - 1, y, 3, INK, None)
    raise ValueError(kind)


def mouth(x, y, kind):
    if kind == "smile":
        return curve(f"M{n(x - 6)} {n(y)}Q{n(x)} {n(y + 6)} {n(x + 6)} {n(y)}", INK, 3)
    if kind == "open":
        return ellipse(x, y + 2, 5, 6, "#b8324e", INK, 3)
    if kind == "effort":
        return path(f"M{n(x - 7)} {n(y)}Q{n(x)} {n(y + 9)} {n(x + 7)} {n(y)}Z", "#b8324e", INK, 3)
    if kind == "o":
        return ellipse(x, y + 3, 4, 5, "#b8324e", INK, 3)
    raise ValueError(kind)


def head(kind, c, eyes="open", mth="smile"):
    """Head centred at (0, -22) in body coordinates; snout to the left."""
    out = []
    hx, hy = -4, -24
    fur, shade, light = c["fur"], c["shade"], c["light"]
    # ears behind the head
    if kind == "bear":
        out += [circle(hx - 22, hy - 24, 11, fur), circle(hx - 22, hy - 24, 5, light, None),
                circle(hx + 20, hy - 25, 11, fur), circle(hx + 20, hy - 25, 5, light, None)]
    elif kind == "fox":
        out += [poly([(hx - 28, hy - 12), (hx - 26, hy - 50), (hx - 6, hy - 26)], fur),
                poly([(hx - 24, hy - 18), (hx - 23, hy - 40), (hx - 12, hy - 26)], INK, None),
                poly([(hx + 4, hy - 26), (hx + 22, hy - 50), (hx + 28, hy - 14)], fur),
                poly([(hx + 10, hy - 26), (hx + 21, hy - 40), (hx + 23, hy - 20)], INK, None)]
    else:
        out += [poly([(hx - 26, hy - 14), (hx - 30, hy - 40), (hx - 8, hy - 28)], shade),
                poly([(hx + 6, hy - 28), (hx + 26, hy - 42), (hx + 26, hy - 14)], shade)]
    out.append(circle(hx, hy, 30, fur))
    # shade on the lower right, highlight upper left
    out.append(path(f"M{n(hx + 26)} {n(hy + 6)}Q{n(hx + 20)} {n(hy + 26)} {n(hx - 4)} {n(hy + 28)}"
                    f"Q{n(hx + 16)} {n(hy + 18)} {n(hx + 26)} {n(hy + 6)}Z", shade, None))
    out.append(ellipse(hx - 12, hy - 16, 9, 5, "#ffffff", None, extra='opacity="0.35"'))
    if kind == "fox":
        out.append(path(f"M{n(hx - 30)} {n(hy + 2)}Q{n(hx - 16)} {n(hy + 30)} {n(hx + 8)} {n(hy + 22)}"
                        f"Q{n(hx - 6)} {n(hy + 8)} {n(hx - 30)} {n(hy + 2)}Z", light, INK, 3))
    # snout
    if kind == "bear":
        out.append(ellipse(hx - 22, hy + 10, 14, 10, light, INK, 3.5))
        out.append(ellipse(hx - 30, hy + 5, 6, 4.5, INK, None))
        out.append(mouth(hx - 24, hy + 14, mth))
    elif kind == "fox":
        out.append(path(f"M{n(hx - 20)} {n(hy - 2)}L{n(hx - 46)} {n(hy + 8)}L{n(hx - 18)} {n(hy + 16)}Z",
                        light, INK, 3.5))
        out.append(circle(hx - 45, hy + 8, 4.5, INK, None))
        out.append(mouth(hx - 24, hy + 15, mth))
    else:
        out.append(ellipse(hx - 26, hy + 6, 10, 12, c["light"], INK, 3.5))
        out.append(ellipse(hx - 28, hy + 2, 2.2, 3.5, c["nose"], None))
        out.append(ellipse(hx - 25, hy + 10, 2.2, 3.5, c["nose"], None))
        out.append(mouth(hx - 12, hy + 18, mth))
    # cheek and eyes
    out.append(ellipse(hx - 4, hy + 10, 6, 4, "#ff7c9c", None, extra='opacity="0.55"'))
    out.append(eye(hx - 14, hy - 6, eyes))
    out.append(eye(hx + 6, hy - 7, eyes, 0.9))
    return out


def tail(kind, c, sway=0):
    if kind == "fox":
        return [path(f"M22 26Q{n(58 + sway)} {n(30 - sway)} {n(62 + sway)} {n(-6)}Q{n(44 + sway)} 6 20 12Z",
                     c["fur"]),
                path(f"M{n(62 + sway)} -6Q{n(60 + sway)} 8 {n(50 + sway)} 10Q{n(54 + sway)} -2 {n(62 + sway)} -6Z",
                     c["light"], INK, 3)]
    if kind == "pig":
        return [curve(f"M26 30q12 {n(-4 + sway / 3)} 10 -10q-4 -6 -8 0q0 6 8 6", INK, 4)]
    return [circle(30, 30, 8, c["fur"])]


def character(kind, eyes="open", mth="smile", bob=0, hands=((-48, -34), (40, -36)), legs=(0, 0),
              lift=(0, 0), rot=0, tail_sway=0, dangle=False):
    c = ANIMALS[kind]
    fur, shade, light = c["fur"], c["shade"], c["light"]
    out = []
    out += tail(kind, c, tail_sway)
    # back arm
    (lx, ly), (rx, ry) = hands
    out.append(limb(20, 6, rx, ry, shade, 11, cx=rx + 10, cy=4))
    out.append(circle(rx, ry, 7, shade))
    # legs
    for i, dx in enumerate((-12, 12)):
        x = dx + legs[i]
        top = 38
        foot = 60 - lift[i]
        if dangle:
            foot = 64 - lift[i]
        out.append(limb(dx, top, x, foot - 4, shade if i else fur, 14))
        out.append(ellipse(x - 3, foot, 10, 6, shade if i else fur))
    # body
    out.append(ellipse(0, 16, 30, 28, fur))
    out.append(path("M26 12Q26 40 0 44Q18 30 26 12Z", shade, None))
    out.append(ellipse(-6, 22, 17, 17, light, INK, 3.5))
    # front arm, raised behind the head so the face stays clear
    out.append(limb(-22, 8, lx, ly, fur, 11, cx=lx - 10, cy=4))
    out.append(circle(lx, ly, 7, fur))
    out += head(kind, c, eyes, mth)
    body = group(out, CX, CY + bob, rot, 0, 0)
    return body


def build_characters(out_anims):
    for kind in ANIMALS:
        pre = f"actor/{kind}"
        a = {}
        a[f"{kind}_idle"] = anim(pre, "idle", [
            character(kind),
            character(kind, bob=2, hands=((-48, -32), (40, -34))),
            character(kind, bob=2, eyes="closed", hands=((-48, -32), (40, -34))),
        ], W, H, 4)
        walk = []
        for i in range(4):
            ph = i * math.pi / 2
            s = math.sin(ph)
            walk.append(character(kind, bob=-3 * abs(math.cos(ph)), legs=(-9 * s, 9 * s),
                                  lift=(6 * max(0, s), 6 * max(0, -s)),
                                  hands=((-48, -34 + 3 * s), (40, -36 - 3 * s)), tail_sway=4 * s))
        a[f"{kind}_walk"] = anim(pre, "walk", walk, W, H, 8)
        fly = []
        for i, (hy, k) in enumerate(((-46, 1), (-34, 0), (-22, -1), (-34, 0))):
            fly.append(character(kind, mth="effort", bob=-2 * k, hands=((-50, hy), (44, hy)),
                                 legs=(-6 * k, 6 * k), lift=(8 if k > 0 else 2, 8 if k < 0 else 2),
                                 tail_sway=6 * k))
        a[f"{kind}_fly"] = anim(pre, "fly", fly, W, H, 12)
        a[f"{kind}_glide"] = anim(pre, "glide", [
            character(kind, mth="smile", hands=((-36, -44), (34, -44)), dangle=True, rot=-4, legs=(4, 6)),
            character(kind, mth="smile", eyes="happy", hands=((-36, -44), (34, -44)), dangle=True, rot=3,
                      legs=(6, 4)),
        ], W, H, 3)
        a[f"{kind}_drop"] = anim(pre, "drop", [
            character(kind, eyes="x", mth="o", hands=((-30, -58), (44, -50)), rot=-14, dangle=True,
                      legs=(-10, 8), lift=(10, 0)),
            character(kind, eyes="x", mth="o", hands=((-44, -50), (30, -58)), rot=14, dangle=True,
                      legs=(8, -10), lift=(0, 10)),
        ], W, H, 8)
        frames_json(f"actor/{kind}.frames.json", a)
        out_anims.update(a)


# ---------------------------------------------------------------- balloons
BW, BH = 140, 170


def balloon_shape(color, shade, mk, squash=0.0):
    rx, ry = 34 * (1 + squash), 41 * (1 - squash)
    cx, cy = BW // 2, 52
    out = [curve(f"M{cx} {n(cy + ry + 6)}Q{cx - 8} 130 {cx} {BH - 2}", INK, 2.5),
           poly([(cx - 6, cy + ry + 9), (cx + 6, cy + ry + 9), (cx, cy + ry - 2)], shade, INK, 3),
           ellipse(cx, cy, rx, ry, color),
           path(f"M{n(cx + rx - 4)} {cy}Q{n(cx + rx - 6)} {n(cy + ry - 4)} {cx} {n(cy + ry - 1)}"
                f"Q{n(cx + rx - 14)} {n(cy + ry - 14)} {n(cx + rx - 4)} {cy}Z", shade, None),
           ellipse(cx - 14, cy - 20, 8, 13, "#ffffff", None, extra=f'opacity="0.6" transform="rotate(25 {cx - 14} {cy - 20})"'),
           mark(mk, cx, cy + 2, 18)]
    return out


def balloon_burst(color, shade, step):
    cx, cy = BW // 2, 52
    out = [curve(f"M{cx} {n(cy + 40 + step * 12)}Q{cx - 10 + step * 4} 130 {cx} {BH - 2}", INK, 2.5)]
    if step == 0:
        out.append(poly(star_points_local(cx, cy, 46, 26, 8), "#ffffff", INK, 4))
        out.append(poly(star_points_local(cx, cy, 30, 16, 8, -70), color, None))
    else:
        rnd = [(-30, -26, 30), (26, -30, -20), (-34, 10, 60), (30, 14, -50), (0, -38, 10), (-6, 28, 80)]
        spread = 1 + 0.6 * step
        size = 14 - 3 * step
        for dx, dy, a in rnd:
            x, y = cx + dx * spread, cy + dy * spread + step * 10
            out.append(group(poly([(-size, -size * 0.5), (size, -size * 0.3), (size * 0.4, size * 0.6)],
                                  color if (dx + dy) % 2 else shade, INK, 2.5), x, y, a + step * 40))
        if step == 1:
            for dx, dy in ((-40, 0), (40, -6), (0, -44), (-26, 30), (28, 28)):
                out.append(line(cx + dx * 0.6, cy + dy * 0.6, cx + dx, cy + dy, INK, 3))
    return out


def star_points_local(cx, cy, ro, ri, k, rot=-90):
    from svgkit import star_points
    return star_points(cx, cy, ro, ri, k, rot)


def build_balloons(out_anims):
    a = {}
    for color, (fill, shade, mk) in SEATS.items():
        for side, tilt in (("left", -12), ("right", 12)):
            def tilted(body, extra_rot=0):
                return group(body, 0, 0, tilt + extra_rot, BW / 2, BH)
            a[f"{color}_{side}_balloon_normal"] = anim(
                f"actor/balloon/{color}", f"{side}_normal",
                [tilted(balloon_shape(fill, shade, mk)), tilted(balloon_shape(fill, shade, mk, 0.04), 2)],
                BW, BH, 2, True, offset=[0, -BH // 2])
            a[f"{color}_{side}_balloon_explode"] = anim(
                f"actor/balloon/{color}", f"{side}_explode",
                [tilted(balloon_shape(fill, shade, mk, -0.08))] +
                [tilted(balloon_burst(fill, shade, s)) for s in range(3)],
                BW, BH, 16, False, offset=[0, -BH // 2])
    frames_json("actor/balloon.frames.json", a)
    out_anims.update(a)


# ---------------------------------------------------------------- emoji
EW, EH = 110, 110


def bubble():
    return [path("M55 100L46 86Q12 84 10 50Q10 12 55 10Q100 12 100 50Q98 84 64 86Z", "#ffffff", INK, 4)]


def emoji_face(kind, f):
    out = bubble()
    cx, cy = 55, 48
    face = {"happy": "#ffd23f", "angry": "#ff7a5c", "sad": "#8fc3ff", "puzzled": "#c9b3ff"}[kind]
    out.append(circle(cx, cy, 28, face, INK, 3.5))
    if kind == "happy":
        out += [curve(f"M{cx - 15} {cy - 4}q5 -8 10 0", INK, 3.5), curve(f"M{cx + 5} {cy - 4}q5 -8 10 0", INK, 3.5),
                path(f"M{cx - 14} {cy + 6}Q{cx} {cy + 24 + f * 2} {cx + 14} {cy + 6}Z", "#b8324e", INK, 3)]
    elif kind == "angry":
        out += [line(cx - 18, cy - 14, cx - 6, cy - 8, INK, 4), line(cx + 18, cy - 14, cx + 6, cy - 8, INK, 4),
                circle(cx - 10, cy - 2, 3.5, INK, None), circle(cx + 10, cy - 2, 3.5, INK, None),
                curve(f"M{cx - 10} {cy + 14}q10 -8 20 0", INK, 4)]
        vx = 84 + f * 3
        out.append(path(f"M{vx} 18l8 -8m-4 12l10 -4m-16 -2l2 -10", "none", INK, 3))
    elif kind == "sad":
        out += [curve(f"M{cx - 16} {cy - 10}l10 4", INK, 3), curve(f"M{cx + 16} {cy - 10}l-10 4", INK, 3),
                circle(cx - 10, cy - 1, 3.5, INK, None), circle(cx + 10, cy - 1, 3.5, INK, None),
                curve(f"M{cx - 10} {cy + 16}q10 -8 20 0", INK, 3.5),
                path(f"M{cx - 12} {cy + 4 + f * 8}q-5 8 0 10q5 -2 0 -10Z", "#4aa3ff", INK, 2)]
    else:
        out += [circle(cx - 10, cy - 2, 3.5, INK, None), circle(cx + 10, cy - 6, 5, "#ffffff", INK, 2.5),
                circle(cx + 10, cy - 6, 2, INK, None), curve(f"M{cx - 8} {cy + 14}l6 -3l6 3l6 -3", INK, 3)]
        qx, qy = 84, 28 - f * 3
        out.append(group([curve("M-7 -6q0 -9 8 -9q8 0 8 8q0 6 -8 8v5", INK, 5), circle(1, 14, 3, INK, None)],
                         qx, qy, -10 + f * 20))
    return out


def build_emoji(out_anims):
    a = {}
    for kind in ("happy", "angry", "sad", "puzzled"):
        a[kind] = anim("actor/emoji", kind, [emoji_face(kind, 0), emoji_face(kind, 1)], EW, EH, 4)
    frames_json("actor/emoji.frames.json", a)
    out_anims.update(a)
