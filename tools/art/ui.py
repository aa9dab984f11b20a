"""HUD pictures, avatars, throwable icons, control-hint icons, completion panels and small notices."""
import math
from svgkit import (INK, SEATS, circle, curve, ellipse, gradient, group, heart_d, line, mark, path,
                    poly, rect, star_points, svg, write, n)
import characters
import items

SEAT_ORDER = [("p1", "pink"), ("p2", "blue"), ("p3", "yellow"), ("p4", "green")]


def pips(x, y, count, color):
    """Seat number as dots, so the seat reads without text or colour."""
    return "".join(circle(x + i * 16, y, 5, color, INK, 2.5) for i in range(count))


def indicator(idx, color, light):
    fill, shade, mk = SEATS[color]
    w, h = 420, 140
    if light:  # for the dark boss and endless levels: dark glass with a glowing rim
        body = [rect(6, 6, w - 12, h - 12, "#1d2445", 28, fill, 8, 'fill-opacity="0.8"'),
                rect(14, 14, w - 28, h - 28, "none", 22, "#ffffff", 2, 'opacity="0.5"')]
    else:
        body = [rect(6, 6, w - 12, h - 12, "#fffaf0", 28, INK, 6), rect(6, 6, 30, h - 12, fill, 14, INK, 6)]
    body += [circle(96, 70, 50, fill, INK, 6), circle(96, 70, 42, "#ffffff", None, extra='opacity="0.35"'),
             mark(mk, 380, 36, 18, fill, INK, 3), pips(170, 118, idx, fill)]
    return svg(w, h, body)


def summary_frame(idx, color):
    fill, shade, mk = SEATS[color]
    w, h = 320, 420
    body = [rect(6, 6, w - 12, h - 12, "#fffaf0", 30, INK, 6), path(f"M6 36Q6 6 36 6H{w - 36}Q{w - 6} 6 {w - 6} 36V90H6Z",
                                                                    fill, INK, 6),
            mark(mk, 44, 48, 20, "#ffffff"), pips(w - 80, 48, idx, "#ffffff"),
            circle(w / 2, 170, 64, "#ffffff", INK, 5), rect(30, 262, w - 60, 56, "#f2ebdd", 16, INK, 4),
            rect(30, 334, w - 60, 56, "#f2ebdd", 16, INK, 4)]
    body.append(path(heart_d(58, 362, 14), "#ff4f6d", INK, 3))
    body.append(poly(star_points(58, 290, 18, 8), "#ffd23f", INK, 3))
    return svg(w, h, body)


RANK = [("#ffd23f", "#e0a81c"), ("#d9e2ec", "#a9b6c4"), ("#f0a868", "#c97a3c"), ("#f2ebdd", "#d6cbb6")]


def rank_row(i, focus):
    fill, shade = RANK[i]
    w, h = 900, 110
    body = [rect(6, 6, w - 12, h - 12, "#fffaf0" if not focus else "#fff3c4", 26, "#ff6fa8" if focus else INK,
                 10 if focus else 5),
            circle(70, h / 2, 38, fill, INK, 5), circle(70, h / 2, 28, shade, None, extra='opacity="0.4"')]
    if i < 3:
        body.append(poly(star_points(70, h / 2, 22, 10), "#ffffff", INK, 3))
    # The focused row only glows: a row is not a button, so it wears no arrow.
    return svg(w, h, body)


def avatar(kind):
    c = characters.ANIMALS[kind]
    face = characters.head(kind, c)
    return svg(140, 140, [circle(70, 70, 64, "#fffaf0", INK, 5), group(face, 72, 100, sx=1.45)])


def avatar_empty():
    """A free seat: two pale balloons waiting for somebody to hold them, and a plus."""
    out = [circle(70, 70, 64, "#fffaf0", INK, 5)]
    for cx in (47, 93):
        out.append(curve(f"M{cx} 70Q{(cx + 70) / 2} 90 70 100", INK, 3))
        out.append(ellipse(cx, 48, 17, 21, "#f2ebdd", INK, 4))
        out.append(ellipse(cx - 6, 40, 4, 7, "#ffffff", None, extra='opacity="0.6"'))
    out.append(circle(70, 108, 15, "#ffd23f", INK, 4))
    out.append(curve("M62 108H78M70 100V116", INK, 4))
    return svg(140, 140, out)


def key(x, y, w, h, glyph, hl=False):
    out = [rect(x, y + 6, w, h, "#b9b0a6", 12, INK, 4), rect(x, y, w, h, "#ffe98a" if hl else "#ffffff", 12, INK, 4)]
    cx, cy = x + w / 2, y + h / 2
    if glyph == "left":
        out.append(poly([(cx - 14, cy), (cx + 10, cy - 14), (cx + 10, cy + 14)], INK, None))
    elif glyph == "right":
        out.append(poly([(cx + 14, cy), (cx - 10, cy - 14), (cx - 10, cy + 14)], INK, None))
    elif glyph == "J":
        out.append(curve(f"M{cx + 8} {cy - 18}V{cy + 6}q0 12 -12 12q-10 0 -12 -10", INK, 7))
    elif glyph == "K":
        out.append(curve(f"M{cx - 10} {cy - 18}V{cy + 18}M{cx + 12} {cy - 18}L{cx - 8} {cy}L{cx + 12} {cy + 18}", INK, 7))
    elif glyph == "L":
        out.append(curve(f"M{cx - 8} {cy - 18}V{cy + 16}H{cx + 14}", INK, 7))
    return out


def gamepad(hl):
    out = [path("M40 40Q20 40 14 80Q8 128 32 132Q50 134 66 104H154Q170 134 188 132Q212 128 206 80Q200 40 180 40Z",
                "#4b4f6b", INK, 5),
           rect(48, 62, 12, 36, "#2a2d40", 2, None), rect(36, 74, 36, 12, "#2a2d40", 2, None)]
    if hl == "move":
        out += [rect(48, 62, 12, 36, "#ffd23f", 2, INK, 2.5), rect(36, 74, 36, 12, "#ffd23f", 2, INK, 2.5)]
    for name, (x, y) in (("borrow", (170, 60)), ("throw", (154, 78)), ("fly", (170, 96)), ("b", (186, 78))):
        out.append(circle(x, y, 9, "#ffd23f" if name == hl else "#8b8fad", INK, 3))
    return out


def touch(hl):
    out = []
    if hl == "move":
        out += [circle(110, 80, 56, "#ffffff", INK, 5, 'fill-opacity="0.6"'), circle(130, 80, 24, "#4aa3ff", INK, 4),
                poly([(60, 80), (74, 70), (74, 90)], INK, None), poly([(160, 80), (146, 70), (146, 90)], INK, None)]
    else:
        out.append(circle(110, 80, 50, "#ffffff", INK, 5, 'fill-opacity="0.7"'))
        if hl == "fly":
            out.append(poly([(110, 50), (136, 84), (84, 84)], "#4aa3ff", INK, 4))
        elif hl == "throw":
            out.append(items.banana(110, 78, 1.4))
        else:
            out.append(path(heart_d(110, 80, 24), "#ff4f6d", INK, 4))
    # a fingertip pressing
    out.append(path("M150 150Q140 112 150 100Q160 92 168 104L176 130Q186 150 174 160Z", "#ffd9c0", INK, 4))
    return out


def hint_icon(family, action):
    w, h = 220, 160
    if family == "keyboard":
        if action == "move":
            body = key(22, 40, 80, 80, "left", True) + key(118, 40, 80, 80, "right", True)
        else:
            body = key(60, 36, 100, 90, {"fly": "J", "throw": "K", "borrow": "L"}[action], True)
    elif family == "gamepad":
        body = gamepad(action)
    else:
        body = touch(action)
    return svg(w, h, body)


def blank_caps(kind):
    """Caps with nothing printed on them: the HUD writes the key a player bound on top."""
    w, h = 220, 160
    if kind == "key":
        return svg(w, h, [rect(30, 42, 160, 90, "#b9b0a6", 14, INK, 4), rect(30, 36, 160, 90, "#ffe98a", 14, INK, 4),
                          curve("M44 48Q44 44 50 44H170", "#fff6c8", 5)])
    if kind == "key_pair":
        return svg(w, h, [rect(14, 46, 92, 80, "#b9b0a6", 12, INK, 4), rect(14, 40, 92, 80, "#ffe98a", 12, INK, 4),
                          rect(114, 46, 92, 80, "#b9b0a6", 12, INK, 4), rect(114, 40, 92, 80, "#ffe98a", 12, INK, 4)])
    return svg(w, h, [circle(110, 86, 50, "#2a2d40", INK, 4), circle(110, 80, 50, "#4b4f6b", INK, 5),
                      circle(110, 80, 38, "#ffd23f", INK, 4), curve("M86 62Q96 50 112 48", "#fff3b0", 5)])


def panel(kind):
    w, h = 1400, 900
    col = {"success": ("#ffe98a", "#ffd23f", "#4cd07a"), "failure": ("#d9e6f2", "#a9c1d9", "#6f8fa8"),
           "game_over": ("#f2c4c4", "#d98a8a", "#b8324e")}[kind]
    body = [rect(40, 60, w - 80, h - 100, "#fffaf0", 60, INK, 10), rect(70, 90, w - 140, h - 160, "none", 40, col[1], 8),
            path(f"M300 40H{w - 300}L{w - 260} 110L{w - 300} 180H300L260 110Z", col[2], INK, 8)]
    if kind == "success":
        for i, x in enumerate((560, 700, 840)):
            body.append(poly(star_points(x, 190 - (20 if i == 1 else 0), 56, 24), "#ffd23f", INK, 6))
        for x, y, c in ((180, 300, "#ff6fa8"), (1220, 320, "#4aa3ff"), (200, 700, "#ffd23f"), (1200, 690, "#4cd07a")):
            body.append(group(characters.balloon_shape(c, INK, "heart" if c == "#ff6fa8" else "star"), x - 70, y - 90, sx=1))
    elif kind == "failure":
        # a limp balloon slumped in the lower right corner, clear of the result cards and buttons
        body.append(group(group(characters.balloon_shape("#a9c1d9", "#6f8fa8", "heart", 0.25), 0, 0, -100, 70, 100),
                          1150, 640, sx=1.1))
    else:
        body.append(group([circle(0, 0, 70, "#d98a8a", INK, 8), line(-30, -24, -10, -4, INK, 8),
                           line(-10, -24, -30, -4, INK, 8), line(10, -24, 30, -4, INK, 8),
                           line(30, -24, 10, -4, INK, 8), curve("M-30 34q30 -24 60 0", INK, 8)], 1245, 195, sx=0.9))
    return svg(w, h, body)


def clock():
    return svg(120, 120, [circle(60, 64, 48, "#ffffff", INK, 6), circle(60, 64, 40, "none", "#4aa3ff", 4),
                          line(60, 64, 60, 36, INK, 6), line(60, 64, 80, 72, INK, 6), circle(60, 64, 5, INK, None),
                          rect(50, 6, 20, 12, "#ff6fa8", 4, INK, 4)])


def endless_badge():
    return svg(200, 200, [circle(100, 100, 92, "#14183a", "#ffd23f", 8),
                          curve("M100 100C80 70 40 70 40 100C40 130 80 130 100 100C120 70 160 70 160 100"
                                "C160 130 120 130 100 100Z", "#7ef0ff", 14)] +
               [poly(star_points(x, y, 10, 4), "#ffffff", None) for x, y in ((50, 50), (150, 46), (140, 160))])


def pig_badge():
    c = characters.ANIMALS["pig"]
    return svg(200, 200, [circle(100, 100, 92, "#ffe98a", INK, 8), group(characters.head("pig", c, "happy"), 104, 136, sx=2)])


def save_mark():
    return svg(100, 100, [circle(50, 50, 44, "#4cd07a", INK, 5), curve("M28 52l14 14l30 -32", "#ffffff", 10)])


def build_ui(out_anims):
    for idx, (p, color) in enumerate(SEAT_ORDER, start=1):
        write(f"ui/hud/indicator_{p}.svg", indicator(idx, color, False))
        write(f"ui/hud/indicator_{p}_light.svg", indicator(idx, color, True))
        write(f"ui/hud/summary_{p}.svg", summary_frame(idx, color))
    for i in range(4):
        write(f"ui/hud/rank_{i + 1}.svg", rank_row(i, False))
        write(f"ui/hud/rank_{i + 1}_focus.svg", rank_row(i, True))
    for kind in ("bear", "fox", "pig"):
        write(f"ui/hud/avatar_{kind}.svg", avatar(kind))
    write("ui/hud/avatar_empty.svg", avatar_empty())
    # The slot a throw with nothing in hand shakes: empty, dashed.
    write("ui/hud/throwable_empty.svg", svg(56, 56, [rect(6, 6, 44, 44, "#fffaf0", 11, INK, 4,
                                                          extra='stroke-dasharray="8 6" fill-opacity="0.75"')]))
    for name, fn in list(items.THROWN.items()) + [("secret", items.secret)]:
        write(f"ui/hud/throwable_{name}.svg", svg(56, 56, [group(fn(), 28, 29, sx=0.95)]))
    for fam in ("keyboard", "gamepad", "touch"):
        for act in ("move", "fly", "throw", "borrow"):
            write(f"ui/hint/{fam}_{act}.svg", hint_icon(fam, act))
    write("ui/hint/keyboard_key.svg", blank_caps("key"))
    write("ui/hint/keyboard_key_pair.svg", blank_caps("key_pair"))
    write("ui/hint/gamepad_button.svg", blank_caps("button"))
    for kind in ("success", "failure", "game_over"):
        write(f"ui/panel/{kind}.svg", panel(kind))
    write("ui/hud/clock.svg", clock())
    write("ui/hud/unlock_endless.svg", endless_badge())
    write("ui/hud/unlock_pig.svg", pig_badge())
    write("ui/hud/save_mark.svg", save_mark())


BUILDERS = [build_ui]
