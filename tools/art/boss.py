"""The octopus boss: body animations, arms, twisting hands, weak points, bubble, stone, small figure."""
import math
from svgkit import (INK, LINE_BIG, anim, circle, curve, ellipse, frames_json, group, limb, line,
                    path, poly, star_points, write, svg, n)

L = LINE_BIG
PURPLE, SHADE, SPOT, LIGHT = "#8a4fc7", "#6a35a3", "#b27ee6", "#d7b8ff"
BW, BH = 760, 640
BCX, BCY = 380, 330


def octopus(mood="idle", f=0):
    out = []
    breath = 1 + 0.025 * (f % 2)
    red = mood in ("angry", "angry2", "roar")
    # short curling tentacles below
    for i, x in enumerate((-240, -150, -55, 55, 150, 240)):
        curl = 18 * math.sin(f * 1.5 + i)
        d = f"M{x - 34} 150Q{x - 40 + curl} 250 {x + curl} 286Q{x + 40 + curl} 300 {x + 30} 262Q{x + 10 + curl} 230 {x + 34} 150Z"
        out.append(path(d, SHADE if i % 2 else PURPLE, INK, L))
        for k in range(3):
            out.append(circle(x + curl * (k / 3) - 4, 180 + k * 30, 7 - k, LIGHT, INK, 2.5))
    head = []
    head.append(path("M-270 150Q-300 -60 -170 -190Q0 -290 170 -190Q300 -60 270 150Q0 200 -270 150Z",
                     "#b0508f" if mood == "angry2" else PURPLE, INK, L))
    head.append(path("M250 -20Q260 140 0 170Q200 120 250 -20Z", SHADE, None))
    for sx, sy, r in ((-150, -150, 22), (140, -170, 16), (200, -60, 26), (-210, -30, 14), (60, -220, 12)):
        head.append(circle(sx, sy, r, SPOT, None))
    head.append(ellipse(-120, -190, 70, 26, "#ffffff", None, extra='opacity="0.25" transform="rotate(-25 -120 -190)"'))
    # eyes
    for ex in (-105, 105):
        head.append(ellipse(ex, -20, 52, 58, "#ffffff", INK, 6))
        look = -12 if mood != "summon" else 0
        head.append(circle(ex + look, -10 - (14 if mood == "summon" else 0), 24,
                           "#e23d5a" if mood == "angry2" else INK, None))
        head.append(circle(ex + look - 8, -22 - (14 if mood == "summon" else 0), 8, "#ffffff", None))
    if red:
        head += [path("M-170 -96L-50 -58L-60 -40L-176 -76Z", INK, None), path("M170 -96L50 -58L60 -40L176 -76Z", INK, None)]
        head += [ellipse(-170, 60, 34, 16, "#ff5a7a", None, extra='opacity="0.6"'),
                 ellipse(170, 60, 34, 16, "#ff5a7a", None, extra='opacity="0.6"')]
    else:
        head += [curve("M-160 -100q50 -30 100 -6", INK, 10), curve("M160 -100q-50 -30 -100 -6", INK, 10),
                 ellipse(-170, 60, 34, 16, "#ff9cc8", None, extra='opacity="0.5"'),
                 ellipse(170, 60, 34, 16, "#ff9cc8", None, extra='opacity="0.5"')]
    if mood == "angry2":
        # a crack in the crown: the body's weak point sits here in phase 2
        head.append(path("M-20 -250l20 40l-14 20l26 30", "none", INK, 6))
        for dx in (-240, 240):
            head.append(path(f"M{dx} -150q10 20 0 30q-10 -10 0 -30Z", "#8fd3ff", INK, 3))
    # mouth
    if mood == "roar":
        o = 60 + 16 * (f % 2)
        head.append(ellipse(0, 100, 90, o, "#6b1030", INK, L))
        head.append(path(f"M-60 {100 - o + 20}l15 28l15 -28l15 28l15 -28l15 28l15 -28Z", "#ffffff", INK, 3))
    elif mood == "spray":
        head.append(ellipse(0, 100, 36, 30, "#6b1030", INK, L))
        head.append(ellipse(0, 100, 18, 14, "#2b0a1a", None))
    elif mood == "summon":
        head.append(path("M-60 90Q0 150 60 90Q0 120 -60 90Z", "#6b1030", INK, 6))
    elif red:
        head.append(path("M-70 120Q0 70 70 120", "none", INK, 10))
    else:
        head.append(path("M-70 90Q0 150 70 90", "none", INK, 10))
    out.append(group(head, 0, 0, 0, 0, 150, sx=breath, sy=1 / breath))
    # attack extras
    if mood == "summon":
        for i in range(3):
            a = (f * 40 + i * 120) % 360
            x, y = 300 * math.cos(math.radians(a)) * 0.9, -230 + 40 * math.sin(math.radians(a))
            out.append(poly(star_points(x, y, 30, 12, 5, a), "#ffe66b", INK, 4))
        out.append(ellipse(0, 250, 340, 50, "none", "#ffe66b", 8, 'opacity="0.8" stroke-dasharray="30 20"'))
    if mood == "roar":
        for a in range(-150, -20, 26):
            r1, r2 = 300 + 16 * (f % 2), 350 + 16 * (f % 2)
            ca, sa = math.cos(math.radians(a)), math.sin(math.radians(a))
            out.append(line(r1 * ca, r1 * sa + 40, r2 * ca, r2 * sa + 40, INK, 8))
    if mood == "spray":
        for k in range(4):
            d = 40 + k * 50 + f * 20
            for side in (-1, 1):
                out.append(circle(side * d, 120 - k * 6, 14 - k * 2, "#bfe9ff", INK, 3, 'opacity="0.9"'))
    return [group(out, BCX, BCY)]


AW, AH = 560, 170


def arm(tip_curl=0):
    """A solid arm lying to the left, its tip (the hand) at the left end; the root end is rounded
    and tucks in under the body."""
    out = [path("M540 40Q300 10 120 60Q40 80 24 120Q20 150 56 150Q70 120 120 112Q300 104 540 130Q566 85 540 40Z", PURPLE, INK, L),
           path("M540 120Q300 98 120 108Q86 112 70 130Q120 130 300 124Q420 124 540 130Z", SHADE, None)]
    for i, x in enumerate(range(110, 520, 56)):
        y = 128 - (x - 100) * 0.02
        out.append(ellipse(x, y, 14 - i * 0.8, 9, LIGHT, INK, 3))
    out.append(ellipse(260, 48, 90, 10, "#ffffff", None, extra='opacity="0.25"'))
    return out


TW, TH = 1000, 300


def twist_hand(f):
    """The twisting hand sweeping across the level: a long wavy tentacle growing to the left."""
    reach = [0.3, 0.65, 1.0, 1.0][f]
    phase = f * 1.3
    pts_top, pts_bot = [], []
    steps = 24
    for i in range(steps + 1):
        t = i / steps
        x = TW - 20 - t * (TW - 60) * reach
        amp = 60 * math.sin(t * math.pi * 2.5 + phase) * t
        thick = 46 * (1 - t) + 10
        y = TH / 2 + amp
        pts_top.append((x, y - thick / 2))
        pts_bot.append((x, y + thick / 2))
    d = "M" + " L".join(f"{n(x)} {n(y)}" for x, y in pts_top) + " L" + " L".join(
        f"{n(x)} {n(y)}" for x, y in reversed(pts_bot)) + "Z"
    out = [path(d, PURPLE if f % 2 == 0 else "#9b5bd8", INK, L)]
    for i in range(2, steps, 3):
        x, y = pts_bot[i]
        out.append(circle(x, y - 6, 7 - i * 0.2, LIGHT, INK, 2.5))
    if f >= 2:
        x, y = pts_top[-1]
        for k in range(3):
            out.append(line(x - 20, y + k * 16, x - 60, y - 10 + k * 20, INK, 5))
    return out


def weak(f):
    out = [circle(50, 50, 40 + 4 * f, "#ff6fd0", None, extra='opacity="0.35"'),
           circle(50, 50, 28, "#ffe1f4", INK, 5)]
    from svgkit import heart_d
    out.append(path(heart_d(50, 52, 14 + 2 * f), "#ff3f8e", INK, 3))
    return out


def bubble(f):
    r = 38 + 2 * f
    return [circle(45, 45, r, "#bfe9ff", INK, 4, 'fill-opacity="0.6"'),
            ellipse(32, 30, 10, 6, "#ffffff", None, extra='transform="rotate(-35 32 30)"'),
            circle(60, 60, 4, "#ffffff", None)]


def stone(f):
    return [group([path("M-40 10L-28 -30L10 -40L40 -14L36 26L0 40L-34 34Z", "#8b8294", INK, 5),
                   path("M36 26L0 40L-34 34L-20 20L20 18Z", "#6b6274", None),
                   path("M-22 -20l14 8m14 -20l6 16", "none", INK, 3)], 50, 45, f * 45)]


def mini(f):
    body = []
    for i, x in enumerate((-30, -10, 10, 30)):
        cu = 6 * math.sin(f * 2 + i)
        body.append(path(f"M{x - 8} 20Q{x - 10 + cu} 50 {x + cu} 56Q{x + 8} 50 {x + 8} 20Z", PURPLE, INK, 3.5))
    body.append(path("M-44 24Q-50 -20 -24 -38Q0 -50 24 -38Q50 -20 44 24Q0 34 -44 24Z", PURPLE, INK, 4))
    body += [ellipse(-14, -6, 9, 11, "#ffffff", INK, 3), ellipse(14, -6, 9, 11, "#ffffff", INK, 3),
             circle(-16, -4, 4, INK, None), circle(12, -4, 4, INK, None),
             path("M-10 14q10 -6 20 0", "none", INK, 3.5)]
    body.append(path(f"M30 -30q{14 + 4 * f} -10 {20} 4", "#8fd3ff", INK, 2))  # sweat drop: it is fleeing
    return [group(body, 70, 66)]


def build_boss(out_anims):
    a = {}
    moods = {"idle": 2, "angry": 2, "angry2": 2, "summon": 3, "roar": 2, "spray": 3}
    fps = {"idle": 3, "angry": 4, "angry2": 5, "summon": 6, "roar": 8, "spray": 8}
    for m, k in moods.items():
        a[m] = anim("actor/boss", m, [octopus(m, f) for f in range(k)], BW, BH, fps[m])
    frames_json("actor/boss.frames.json", a)
    out_anims.update(a)
    # arms: plain pictures (left; the right one is the same picture mirrored by the scene or this file)
    write("actor/boss/arm_left.svg", svg(AW, AH, arm()))
    write("actor/boss/arm_right.svg", svg(AW, AH, f'<g transform="matrix(-1 0 0 1 {AW} 0)">{"".join(arm())}</g>'))
    h = {"stretch": anim("actor/boss_hand", "stretch", [twist_hand(f) for f in range(4)], TW, TH, 8)}
    frames_json("actor/boss_hand.frames.json", h)
    out_anims.update(h)
    for name, fn, size, fps_, cnt in (("boss_weak", weak, (100, 100), 4, 2), ("bubble", bubble, (90, 90), 4, 2),
                                      ("stone", stone, (100, 90), 6, 2), ("boss_mini", mini, (140, 130), 6, 2)):
        e = {name: anim(f"actor/{name}", name.split("_")[-1] if name != "boss_mini" else "mini",
                        [fn(f) for f in range(cnt)], size[0], size[1], fps_)}
        frames_json(f"actor/{name}.frames.json", e)
        out_anims.update(e)


BUILDERS = [build_boss]
