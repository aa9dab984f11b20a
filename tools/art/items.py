"""Throwables, props, the clue pick-up and the clue medals."""
import math
from svgkit import (INK, LINE_SMALL, anim, circle, curve, ellipse, frames_json, group, heart_d, line,
                    path, poly, star_points, svg, write, n)

S = LINE_SMALL


def banana(cx=0, cy=0, k=1.0):
    return group([path("M-22 -14Q-20 18 14 20Q26 18 24 10Q0 12 -10 -16Z", "#ffd84a", INK, S),
                  path("M-10 -16Q-4 4 20 12Q0 14 -14 -6Z", "#f2b720", None),
                  path("M-24 -14l-2 -8l6 0z", "#7a5a2a", INK, 3)], cx, cy, sx=k)


def persimmon(cx=0, cy=0, k=1.0):
    return group([circle(0, 4, 20, "#ff8a2a", INK, S), path("M8 -6q10 8 8 20q-6 -10 -8 -20Z", "#e2661a", None),
                  ellipse(-8, -4, 5, 3, "#ffffff", None, extra='opacity="0.5"'),
                  poly([(0, -16), (-14, -20), (-4, -12), (-12, -2), (0, -10), (12, -2), (4, -12), (14, -20)],
                       "#5aa83a", INK, 3), line(0, -16, 2, -24, INK, 4)], cx, cy, sx=k)


def snowball(cx=0, cy=0, k=1.0):
    return group([circle(0, 0, 20, "#ffffff", INK, S), path("M16 -8q4 18 -14 24q14 -12 14 -24Z", "#c9ddf2", None),
                  circle(-6, -6, 3, "#dbe8f5", None), circle(6, 6, 2.5, "#dbe8f5", None)], cx, cy, sx=k)


def secret(cx=0, cy=0, k=1.0):
    return group([rect_box(), curve("M-7 -4q0 -9 8 -9q8 0 8 8q0 6 -8 8v4", "#ffffff", 5),
                  circle(1, 13, 3, "#ffffff", None)], cx, cy, sx=k)


def rect_box():
    return (f'<rect x="-20" y="-20" width="40" height="40" rx="9" fill="#a468e0" stroke="{INK}" '
            f'stroke-width="{S}"/>')


THROWN = {"banana": banana, "persimmon": persimmon, "snowball": snowball}


def build_throwables(out_anims):
    a = {}
    for name, fn in THROWN.items():
        a[name] = anim("actor/throwable", name, [group(fn(), 32, 32, r) for r in (0, 90, 180, 270)], 64, 64, 12)
    frames_json("actor/throwable.frames.json", a)
    out_anims.update(a)


# -------------------------------------------------------------------- props (110 x 110)
P = 110
C = P / 2


def prop_bubble(inner, f):
    wob = 1 + 0.04 * (1 if f % 2 else -1)
    return [group([circle(0, 0, 46, "#e8f7ff", INK, S, 'fill-opacity="0.55"'), inner,
                   path("M-30 -22q10 -16 28 -18", "none", "#ffffff", 5)], C, C, sx=wob, sy=2 - wob)]


def diamond(f):
    out = [poly([(-30, -10), (-16, -28), (16, -28), (30, -10), (0, 32)], "#4fd9f0", INK, S),
           poly([(-30, -10), (30, -10), (0, 32)], "#23b0d6", INK, 3),
           poly([(-16, -28), (-6, -10), (6, -10), (16, -28)], "#b8f4ff", INK, 3)]
    sp = [(-34, -30), (34, -26), (28, 28)][f % 3]
    out.append(poly(star_points(sp[0], sp[1], 12, 3, 4), "#ffffff", INK, 2))
    return [group(out, C, C)]


def rocket(f):
    fl = 10 + 8 * (f % 3)
    out = [path(f"M-10 30Q0 {30 + fl * 2} 10 30Z", "#ffb02e", INK, 3),
           path(f"M-5 30Q0 {30 + fl} 5 30Z", "#fff27a", None),
           path("M-16 26L-28 34L-22 10Z", "#4aa3ff", INK, S), path("M16 26L28 34L22 10Z", "#4aa3ff", INK, S),
           path("M-16 28Q-20 -10 0 -38Q20 -10 16 28Z", "#ff5a5a", INK, S),
           circle(0, -2, 8, "#bfe9ff", INK, 3.5), path("M8 -30Q16 -6 12 24", "none", "#c23e36", 4)]
    return [group(out, C, C - 6, 30)]


def heart(f):
    k = 1 + 0.12 * (f % 2)
    return [group([path(heart_d(0, 2, 30), "#ff4f6d", INK, S), path("M-16 -12q6 -8 14 -2", "none", "#ffffff", 5)],
                  C, C, sx=k)]


def spike(f):
    out = [poly(star_points(0, 0, 46, 26, 10, f * 18), "#9aa3b5", INK, S), circle(0, 0, 24, "#6f778a", INK, S),
           line(-10, -8, -4, -4, INK, 4), line(10, -8, 4, -4, INK, 4), curve("M-8 10q8 -6 16 0", INK, 4)]
    return [group(out, C, C)]


def build_props(out_anims):
    a = {"bonus": anim("prop", "bonus", [diamond(f) for f in range(3)], P, P, 6),
         "boost": anim("prop", "boost", [rocket(f) for f in range(3)], P, P, 12),
         "life": anim("prop", "life", [heart(f) for f in range(2)], P, P, 4),
         "spike": anim("prop", "spike", [spike(f) for f in range(2)], P, P, 8)}
    for name, fn in list(THROWN.items()) + [("secret", secret)]:
        a[f"throw_{name}"] = anim("prop", f"throw_{name}", [prop_bubble(fn(0, 0, 1.5), f) for f in range(2)],
                                  P, P, 3)
    frames_json("prop/prop.frames.json", a)
    out_anims.update(a)
    # the clue, floating in a level before it is caught ("suspend" is the level's own animation)
    clue = [circle(60, 60, 54, "#fff4b8", None, extra='opacity="0.5"'),
            group([path("M-34 -24h56l12 12v40h-68Z", "#fffbe8", INK, S), path("M22 -24v12h12", "none", INK, 3),
                   curve("M-24 -8h36M-24 4h44M-24 16h30", "#c9a86a", 4),
                   poly(star_points(20, 18, 12, 5), "#ffd23f", INK, 2.5)], 60, 60, -8)]
    write("prop/clue.svg", svg(120, 120, clue))


# -------------------------------------------------------------------- clue medals (320 x 320)
M = 320


def medal(theme, f):
    cx = cy = M / 2
    rib = [path(f"M{cx - 60} {cy + 60}L{cx - 90} {M - 6}L{cx - 50} {M - 30}L{cx - 20} {M - 4}L{cx} {cy + 80}Z",
                "#e8473f", INK, 5),
           path(f"M{cx + 60} {cy + 60}L{cx + 90} {M - 6}L{cx + 50} {M - 30}L{cx + 20} {M - 4}L{cx} {cy + 80}Z",
                "#4aa3ff", INK, 5)]
    ring = [circle(cx, cy, 110, "#ffd23f", INK, 7), circle(cx, cy, 88, "#ffe98a", INK, 4),
            path(f"M{cx + 96} {cy - 40}Q{cx + 90} {cy + 80} {cx} {cy + 104}Q{cx + 80} {cy + 60} {cx + 96} {cy - 40}Z",
                 "#e0a81c", None)]
    emb = []
    if theme == "clue0":  # the home meadow: the stolen hot-air balloon
        emb = [path("M-40 -10Q-40 -60 0 -60Q40 -60 40 -10Q40 20 10 34h-20Q-40 20 -40 -10Z", "#ff6fa8", INK, 5),
               path("M-12 -58Q-22 -10 -10 34M12 -58Q22 -10 10 34", "none", INK, 4),
               rect_small(-14, 42, 28, 20, "#b5763f"), line(-10, 34, -12, 42, INK, 3), line(10, 34, 12, 42, INK, 3)]
    elif theme == "clue1":  # the sea island: a shell
        emb = [path("M0 44L-50 -6Q-40 -54 0 -56Q40 -54 50 -6Z", "#ffb3a0", INK, 5)] + [
            line(0, 44, x, -48 + abs(x) * 0.5, INK, 4) for x in (-36, -18, 0, 18, 36)]
    elif theme == "clue2":  # the maple farm: a maple leaf
        emb = [poly([(0, -60), (12, -30), (40, -44), (30, -12), (58, -4), (30, 14), (38, 40), (8, 30), (0, 56),
                     (-8, 30), (-38, 40), (-30, 14), (-58, -4), (-30, -12), (-40, -44), (-12, -30)], "#e0552f", INK, 5),
               line(0, -36, 0, 64, INK, 4)]
    elif theme == "clue3":  # the snowy valley: a snowflake
        for a in range(0, 180, 60):
            emb.append(group([line(0, -56, 0, 56, "#4aa3ff", 10), line(0, -40, -14, -54, "#4aa3ff", 7),
                              line(0, -40, 14, -54, "#4aa3ff", 7), line(0, 40, -14, 54, "#4aa3ff", 7),
                              line(0, 40, 14, 54, "#4aa3ff", 7)], 0, 0, a))
        emb.append(circle(0, 0, 12, "#ffffff", INK, 4))
    else:  # the boss: a pearl crown
        emb = [path("M-54 30L-60 -30L-30 0L0 -50L30 0L60 -30L54 30Z", "#ffd23f", INK, 5),
               circle(0, 0, 16, "#f4f0ff", INK, 4), circle(-60, -34, 8, "#f4f0ff", INK, 3),
               circle(60, -34, 8, "#f4f0ff", INK, 3), circle(0, -54, 8, "#f4f0ff", INK, 3)]
    glint = [group([poly(star_points(0, 0, 26, 6, 4), "#ffffff", None)], cx - 60 + f * 120, cy - 70 + f * 30,
                   sx=0.8 + 0.4 * f)]
    return rib + ring + [group(emb, cx, cy)] + glint


def rect_small(x, y, w, h, fill):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="4" fill="{fill}" stroke="{INK}" stroke-width="4"/>'


def shine(f):
    rays = []
    for i in range(12):
        a = math.radians(i * 30 + f * 10)
        b = math.radians(i * 30 + f * 10 + 12)
        rays.append((240 + 240 * math.cos(a), 240 + 240 * math.sin(a), 240 + 240 * math.cos(b), 240 + 240 * math.sin(b)))
    d = "".join(f"M240 240L{n(x1)} {n(y1)}L{n(x2)} {n(y2)}Z" for x1, y1, x2, y2 in rays)
    return [f'<defs><radialGradient id="g"><stop offset="0" stop-color="#fff6b0" stop-opacity="0.9"/>'
            f'<stop offset="1" stop-color="#fff6b0" stop-opacity="0"/></radialGradient></defs>',
            f'<path d="{d}" fill="url(#g)"/>']


def build_medals(out_anims):
    a = {}
    rays = anim("ui/clue", "shine", [shine(f) for f in range(3)], 480, 480, 6)
    for t in ("clue0", "clue1", "clue2", "clue3", "clue_boss"):
        a[t] = anim("ui/clue", t, [medal(t, 0), medal(t, 1)], M, M, 2)
        a[f"{t}_shine"] = dict(rays)  # every medal shares the same rays
    frames_json("ui/clue/clue.frames.json", a)
    out_anims.update(a)


BUILDERS = [build_throwables, build_props, build_medals]
