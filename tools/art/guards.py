"""The three guards: shark (sea island), cow (maple farm), seal (snowy valley). Facing left."""
import math
from svgkit import (INK, LINE_BIG, anim, circle, curve, ellipse, frames_json, group, limb, line,
                    path, poly, n)
from characters import eye

L = LINE_BIG


def shark(step, attack=False):
    top, shade, belly = "#6f8fa8", "#56738c", "#eef4f8"
    s = math.sin(step * math.pi / 2)
    out = []
    # tail swishes
    tw = 14 * s if not attack else 6
    out.append(path(f"M120 0L{n(178 + tw)} {n(-52 + tw)}Q{n(160)} 0 {n(178 - tw)} {n(48 - tw)}Z", top, INK, L))
    # back fin and side fin
    out.append(path("M-10 -44Q10 -104 40 -98Q24 -70 34 -40Z", top, INK, L))
    out.append(path(f"M10 26Q{n(20 + 6 * s)} 66 {n(48 + 6 * s)} 70Q40 44 40 22Z", shade, INK, L))
    # body
    out.append(path("M-150 4Q-130 -52 -20 -52Q96 -50 130 -4Q96 44 -20 46Q-130 46 -150 4Z", top, INK, L))
    out.append(path("M-146 10Q-110 44 -20 44Q80 42 124 2Q60 22 -20 22Q-100 22 -146 10Z", belly, None))
    out.append(path("M-150 4Q-130 -52 -20 -52Q96 -50 130 -4Q96 44 -20 46Q-130 46 -150 4Z", "none", INK, L))
    out.append(ellipse(-60, -34, 40, 7, "#ffffff", None, extra='opacity="0.35"'))
    for gx in (-50, -38, -26):
        out.append(curve(f"M{gx} -16q-4 14 0 26", INK, 4))
    if attack:
        # wide jaws full of teeth
        out.append(path("M-154 -6Q-120 -4 -84 6Q-112 52 -150 38Z", "#b8324e", INK, 5))
        teeth = [(-150, -4), (-138, -2), (-126, 0), (-114, 2), (-102, 4)]
        for tx, ty in teeth:
            out.append(poly([(tx, ty), (tx + 10, ty + 1), (tx + 5, ty + 10)], "#ffffff", INK, 2.5))
        out += [line(-104, -26, -82, -18, INK, 6), eye(-96, -14, "open", 1.2)]
    else:
        out.append(curve("M-148 8Q-124 22 -96 14", INK, 5))
        for tx in (-140, -128, -116):
            out.append(poly([(tx, 11), (tx + 8, 13), (tx + 4, 19)], "#ffffff", INK, 2))
        out += [eye(-100, -18, "open", 1.3), ellipse(-96, 2, 8, 5, "#ff9cb5", None, extra='opacity="0.5"')]
    return out


def cow(step, attack=False):
    white, shade, spot, pink = "#fbfbf5", "#dcdad0", "#3a2833", "#f5a3b4"
    s = math.sin(step * math.pi / 2)
    out = []
    out.append(curve(f"M96 -20q{n(30 + 6 * s)} 10 {n(26 + 10 * s)} 50", INK, 5))
    out.append(circle(122 + 10 * s, 34, 7, spot, None))
    # legs
    for i, x in enumerate((-70, -36, 40, 74)):
        k = (s if i % 2 == 0 else -s) if not attack else (0.6 if i < 2 else -0.4)
        out.append(limb(x, 40, x + 12 * k, 96 - 4 * max(0, k), white if i % 2 else shade, 20, L))
        out.append(ellipse(x + 12 * k, 100 - 4 * max(0, k), 13, 8, INK, None))
    out.append(ellipse(0, 8, 106, 58, white, INK, L))
    out.append(path("M96 0Q90 60 0 66Q70 46 96 0Z", shade, None))
    out += [path("M-10 -40q30 -14 44 10q-6 30 -40 20q-16 -10 -4 -30Z", spot, None),
            path("M44 10q30 -4 36 20q-20 24 -40 6Z", spot, None),
            path("M-60 20q20 -6 26 14q-16 14 -30 0Z", spot, None)]
    out.append(ellipse(0, 8, 106, 58, "none", INK, L))
    out.append(path("M-14 58q14 16 28 0Z", pink, INK, 4))
    # head, lowered to charge when attacking
    hx, hy, rot = (-110, 4, -18) if attack else (-104, -28, 0)
    head = []
    head += [path("M-14 -38q-24 -30 -40 -20q18 6 26 28Z", "#f2e2b6", INK, 5),
             path("M14 -38q24 -30 40 -20q-18 6 -26 28Z", "#f2e2b6", INK, 5)]
    head += [ellipse(-32, -24, 18, 9, white, INK, 5), ellipse(32, -24, 18, 9, white, INK, 5)]
    head.append(ellipse(0, 0, 38, 42, white, INK, L))
    head.append(path("M-20 -30q14 -14 30 0q-8 16 -26 10Z", spot, None))
    head.append(ellipse(-4, 26, 30, 20, pink, INK, 5))
    head += [ellipse(-14, 26, 4, 6, "#b35a70", None), ellipse(6, 26, 4, 6, "#b35a70", None)]
    if attack:
        head += [line(-24, -14, -8, -6, INK, 6), line(18, -14, 4, -6, INK, 6),
                 eye(-14, -2, "open", 1.1), eye(10, -2, "open", 1.1)]
    else:
        head += [eye(-14, -6, "open", 1.2), eye(12, -6, "open", 1.2)]
    head.append(path("M-14 46h28l-4 14h-20Z", "#ffd23f", INK, 4))  # the bell
    out.append(group(head, hx, hy, rot, 0, 0))
    if attack:
        for i in range(3):
            out.append(circle(80 + i * 26, 104 - i * 6, 9 + i * 3, "#e6d3b3", INK, 3, 'opacity="0.8"'))
        for dy in (-40, -10, 20):
            out.append(line(-170, hy + dy, -200, hy + dy - 4, INK, 5))
    return out


def seal(step, attack=False):
    grey, shade, belly = "#8c9bb0", "#6e7d93", "#d8e1ec"
    s = math.sin(step * math.pi / 2)
    out = []
    squash = 1 + 0.05 * s
    body = []
    body.append(path("M110 40q40 -10 50 -40q4 30 -14 50q24 6 20 26q-30 -16 -56 -8Z", shade, INK, L))
    body.append(path("M-120 -20Q-110 -80 -40 -70Q60 -60 120 40Q60 70 -60 64Q-130 50 -120 -20Z", grey, INK, L))
    body.append(path("M-100 30Q-40 64 80 50Q20 40 -100 30Z", belly, None))
    body.append(ellipse(-60, -56, 26, 6, "#ffffff", None, extra='opacity="0.35"'))
    out.append(group(body, 0, 0, 0, 0, 60, sx=1 / squash, sy=squash))
    # flipper
    fa = (-70 if attack else 20 * s)
    out.append(group(path("M0 0q-20 30 -6 60q16 -20 26 -54Z", shade, INK, L), -30, 20, fa, -30, 20))
    # face
    out += [eye(-92, -30, "open", 1.3), eye(-62, -34, "open", 1.1),
            ellipse(-100, -8, 12, 9, belly, INK, 4), ellipse(-110, -12, 6, 4, INK, None)]
    for side in (-1, 1):
        for k in (-1, 0, 1):
            out.append(line(-100 + side * 8, -6 + k * 4, -100 + side * 30, -8 + k * 8, INK, 2))
    if attack:
        out.append(ellipse(-90, 8, 9, 8, "#b8324e", INK, 4))
        out += [line(-106, -46, -88, -40, INK, 5), line(-74, -48, -56, -44, INK, 5)]
        # a splash where the flipper slaps
        for dx, dy, r in ((-150, -60, 10), (-170, -30, 8), (-150, -100, 7), (-126, -84, 6)):
            out.append(circle(dx, dy, r, "#9fd8f0", INK, 3))
    return out


GUARDS = {"shark": (shark, 400, 240, 210, 120), "cow": (cow, 440, 280, 230, 130),
          "seal": (seal, 380, 240, 200, 130)}


def build_guards(out_anims):
    for kind, (fn, w, h, cx, cy) in GUARDS.items():
        a = {
            f"{kind}_patrol": anim(f"actor/{kind}", "patrol",
                                   [group(fn(i), cx, cy) for i in range(4)], w, h, 6),
            f"{kind}_attack": anim(f"actor/{kind}", "attack",
                                   [group(fn(0, False), cx, cy)] + [group(fn(i, True), cx, cy) for i in (1, 2, 3)],
                                   w, h, 6, False),
        }
        frames_json(f"actor/{kind}.frames.json", a)
        out_anims.update(a)


BUILDERS = [build_guards]
