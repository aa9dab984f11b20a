"""Region backdrops (2560 x 1440), platform pieces and each region's special props."""
import math
import random
from svgkit import (INK, circle, curve, ellipse, gradient, group, line, path, poly, rect, star_points,
                    svg, write, n)
import boss as boss_art

W, H = 2560, 1440

REGIONS = {  # sky top, sky bottom, far hills, near hills, ground top, ground body, accent
    "meadow": ("#9fd8ff", "#e6f7ff", "#a8dd8a", "#7ccf5b", "#6cc24a", "#8a5a34", "#ff6fa8"),
    "sea_island": ("#7fd0ff", "#dff5ff", "#2ea7d9", "#f6dd9b", "#f2d184", "#c9a15d", "#ff9f2e"),
    "maple_farm": ("#ffc58a", "#fff0d6", "#f19a3e", "#e0552f", "#b8742f", "#8a5a34", "#e0552f"),
    "snowy_valley": ("#b8d6f2", "#f2f8ff", "#dbe8f5", "#ffffff", "#ffffff", "#9fc3e0", "#4aa3ff"),
    "boss_lair": ("#1d2445", "#3b2d5e", "#4a3a78", "#6b4f8f", "#5b437d", "#2e2450", "#ff6fd0"),
    "endless": ("#0e1230", "#2a2260", "#2a2f6a", "#3c3f8a", "#3c3f8a", "#23265a", "#7ef0ff"),
}


def hills(y, amp, color, seed, count=6, stroke=None):
    r = random.Random(seed)
    d = f"M0 {H}L0 {y}"
    x = 0
    step = W / count
    for i in range(count):
        h = y - amp * (0.5 + r.random() * 0.5)
        d += f"Q{n(x + step / 2)} {n(h)} {n(x + step)} {y}"
        x += step
    d += f"L{W} {H}Z"
    return path(d, color, stroke or "none", 6 if stroke else 0)


def cloud(x, y, s, color="#ffffff", op=0.9):
    return group([ellipse(0, 0, 120, 46, color, None), ellipse(-70, 10, 70, 36, color, None),
                  ellipse(80, 12, 80, 34, color, None), ellipse(10, -30, 70, 44, color, None)], x, y, sx=s,
                 extra=f'opacity="{op}"')


def tree(x, y, s, leaf="#5fb845", trunk="#8a5a34", shade="#4a9c36"):
    return group([path("M-14 0L-10 -120H10L14 0Z", trunk, INK, 5), circle(0, -160, 80, leaf, INK, 6),
                  circle(-60, -120, 50, leaf, INK, 6), circle(60, -120, 54, leaf, INK, 6),
                  path("M40 -100Q80 -130 60 -180Q110 -130 60 -80Z", shade, None),
                  ellipse(-30, -200, 30, 14, "#ffffff", None, extra='opacity="0.3"')], x, y, sx=s)


def maple(x, y, s):
    return tree(x, y, s, "#e0552f", "#7a4a2a", "#b8402a")


def pine(x, y, s, snow=True):
    out = [rect(-12, -40, 24, 40, "#7a4a2a", 0, INK, 5)]
    for k, (w, hy) in enumerate(((110, -40), (90, -130), (64, -210))):
        out.append(poly([(-w, hy), (0, hy - 140), (w, hy)], "#3f8f6a", INK, 6))
        if snow:
            out.append(path(f"M{-w * 0.55} {hy - 60}L0 {hy - 140}L{w * 0.55} {hy - 60}Q0 {hy - 40} {-w * 0.55} {hy - 60}Z",
                            "#ffffff", None))
    return group(out, x, y, sx=s)


def palm(x, y, s):
    out = [path("M-12 0Q-30 -160 20 -300L36 -296Q-10 -160 14 0Z", "#b07a44", INK, 6)]
    for a in (-160, -120, -60, -20, 20):
        out.append(group(path("M0 0Q80 -40 170 10Q90 -10 0 14Z", "#4fb05a", INK, 6), 28, -298, a))
    out += [circle(16, -286, 16, "#7a4a2a", INK, 4), circle(40, -280, 16, "#7a4a2a", INK, 4)]
    return group(out, x, y, sx=s)


def backdrop(region):
    sky1, sky2, far, near, gtop, gbody, acc = REGIONS[region]
    defs = gradient("sky", [(0, sky1), (1, sky2)])
    body = [rect(0, 0, W, H, "url(#sky)", 0, None)]
    r = random.Random(region)
    if region in ("boss_lair", "endless"):
        for i in range(120):
            x, y = r.random() * W, r.random() * H * 0.8
            body.append(circle(x, y, r.choice((2, 3, 4)), "#ffffff", None, extra=f'opacity="{r.random() * 0.6 + 0.3:.2f}"'))
    else:
        body.append(circle(2200, 240, 110, "#fff2a8" if region != "maple_farm" else "#ffe08a", None))
        body.append(circle(2200, 240, 150, "#fff2a8", None, extra='opacity="0.3"'))
        for i in range(5):
            body.append(cloud(300 + i * 520 + r.random() * 120, 180 + r.random() * 220, 0.8 + r.random() * 0.8))
    if region == "meadow":
        body += [hills(1000, 300, far, 1, 5), hills(1160, 200, near, 2, 7)]
        body += [tree(260, 1180, 1.2), tree(2280, 1200, 1.0), tree(1500, 1120, 0.7)]
        for i in range(40):
            x, y = r.random() * W, 1200 + r.random() * 200
            body.append(circle(x, y, 8, r.choice(("#ff6fa8", "#ffd23f", "#ffffff")), INK, 3))
        # a small farmhouse: home
        body.append(group([rect(-120, -140, 240, 140, "#fff2df", 0, INK, 6), poly([(-150, -140), (0, -250), (150, -140)], "#e8473f", INK, 6),
                           rect(-30, -80, 60, 80, "#b5763f", 6, INK, 5), rect(60, -110, 40, 40, "#9fd8ff", 4, INK, 4)], 800, 1150))
    elif region == "sea_island":
        body.append(rect(0, 860, W, 600, far, 0, None))
        for i in range(9):
            body.append(curve(f"M{i * 300} {920 + (i % 3) * 60}q40 -20 80 0q40 20 80 0", "#bfe9ff", 8))
        body.append(path(f"M300 {H}Q500 1000 1280 1000Q2060 1000 2260 {H}Z", near, INK, 6))
        body += [palm(700, 1100, 1.3), palm(1900, 1080, 1.1)]
        body.append(group([path("M-60 0Q0 -40 60 0Z", "#ffb3a0", INK, 5)], 1200, 1180))
    elif region == "maple_farm":
        body += [hills(960, 260, far, 3, 5), hills(1140, 200, near, 4, 6)]
        for x in range(0, W, 220):
            body.append(rect(x, 1120, 16, 90, "#fff2df", 4, INK, 4))
        body.append(rect(0, 1140, W, 14, "#fff2df", 0, INK, 4))
        body += [maple(300, 1140, 1.3), maple(2250, 1160, 1.1), maple(1400, 1080, 0.7)]
        # a barn
        body.append(group([rect(-180, -240, 360, 240, "#c23e36", 0, INK, 7), poly([(-210, -240), (0, -380), (210, -240)], "#8a2a26", INK, 7),
                           rect(-70, -150, 140, 150, "#fff2df", 0, INK, 6), line(-70, -150, 70, 0, INK, 6), line(70, -150, -70, 0, INK, 6)],
                          1900, 1130))
        for i in range(30):
            x, y = r.random() * W, r.random() * 900
            body.append(group(poly(star_points(0, 0, 16, 7, 5), r.choice(("#e0552f", "#f19a3e", "#ffd23f")), INK, 3), x, y, r.random() * 90))
    elif region == "snowy_valley":
        body.append(path("M0 1100L400 500L700 820L1100 380L1500 860L1900 460L2300 800L2560 600V1440H0Z", "#c9ddf2", INK, 6))
        for px, py in ((400, 500), (1100, 380), (1900, 460)):
            body.append(path(f"M{px - 110} {py + 160}L{px} {py}L{px + 110} {py + 160}Q{px} {py + 120} {px - 110} {py + 160}Z", "#ffffff", None))
        body.append(hills(1150, 160, near, 5, 6, INK))
        body += [pine(200, 1200, 1.0), pine(2350, 1220, 1.2), pine(1300, 1160, 0.7)]
        for i in range(80):
            body.append(circle(r.random() * W, r.random() * H, r.choice((4, 6, 8)), "#ffffff", None, extra='opacity="0.8"'))
    elif region == "boss_lair":
        body.append(hills(1100, 300, far, 6, 5))
        body.append(hills(1240, 200, near, 7, 7, INK))
        for i in range(8):
            x = 150 + i * 320
            body.append(path(f"M{x} 1300Q{x - 40} 1100 {x + 20} 960Q{x + 60} 1100 {x + 40} 1300Z", acc, INK, 5, 'opacity="0.7"'))
        for i in range(20):
            body.append(circle(r.random() * W, 200 + r.random() * 900, 10 + r.random() * 20, "#bfe9ff", INK, 3, 'fill-opacity="0.25"'))
        # a throne-like rock for the octopus
        body.append(path("M880 1440Q900 1120 1280 1080Q1660 1120 1680 1440Z", "#2e2450", INK, 8))
    elif region == "endless":
        body.append(circle(1900, 300, 160, "#ffe98a", INK, 6))
        body.append(circle(1960, 260, 40, "#f2d56a", None))
        for i in range(6):
            y = 300 + i * 180
            body.append(line(0, y, W, y, "#7ef0ff", 2, 'opacity="0.12"'))
        body.append(hills(1260, 180, near, 8, 8, INK))
    return svg(W, H, body, defs)


TILE = {  # top, body, edge
    "meadow": ("#6cc24a", "#8a5a34", "#4fa845"),
    "sea_island": ("#f2d184", "#c9a15d", "#e0b868"),
    "maple_farm": ("#f19a3e", "#8a5a34", "#e0552f"),
    "snowy_valley": ("#ffffff", "#9fc3e0", "#dbe8f5"),
    "boss_lair": ("#6b4f8f", "#2e2450", "#ff6fd0"),
    "endless": ("#7ef0ff", "#3c3f8a", "#2a2f6a"),
}


def tile_piece(region, part):
    top, body, edge = TILE[region]
    h = 64
    if part == "middle":
        w = 128
        # The body ends where the caps' body ends (y 54), so the pieces join without a step.
        out = [rect(-10, 10, w + 20, h - 20, body, 0, INK, 5), rect(-10, 4, w + 20, 22, top, 0, INK, 5),
               path(f"M0 26q16 12 32 0q16 12 32 0q16 12 32 0q16 12 32 0", edge, None),
               circle(40, 46, 5, edge, None), circle(96, 40, 4, edge, None)]
    else:
        w = 64
        out = [path("M60 10H70V54H60Q30 54 14 44Q4 30 14 16Q30 10 60 10Z", body, INK, 5),
               path("M64 4H70V26H60Q30 28 12 22Q6 14 16 8Q30 4 64 4Z", top, INK, 5)]
        if part == "right":
            out = [f'<g transform="matrix(-1 0 0 1 {w} 0)">{"".join(out)}</g>']
    return svg(w, h, out)


def ground(region):
    top, body, edge = TILE[region]
    w, h = 256, 160
    out = [rect(-10, 16, w + 20, h, body, 0, INK, 6), rect(-10, 6, w + 20, 34, top, 0, INK, 6)]
    for x in range(0, w, 64):
        out.append(path(f"M{x} 40q16 14 32 0q16 14 32 0", edge, None))
    for x, y in ((40, 90), (150, 120), (210, 80)):
        out.append(ellipse(x, y, 14, 8, edge, None, extra='opacity="0.7"'))
    return svg(w, h, out)


def hot_air_balloon(passengers=0):
    body = [path("M-170 -140Q-180 -330 0 -340Q180 -330 170 -140Q150 -30 50 30H-50Q-150 -30 -170 -140Z", "#ff6fa8", INK, 8),
            path("M-60 -336Q-110 -160 -50 30H-10Q-70 -160 -20 -338Z", "#ffd23f", INK, 5),
            path("M60 -336Q110 -160 50 30H10Q70 -160 20 -338Z", "#4aa3ff", INK, 5),
            ellipse(-100, -240, 30, 50, "#ffffff", None, extra='opacity="0.35" transform="rotate(20 -100 -240)"'),
            line(-50, 30, -50, 90, INK, 5), line(50, 30, 50, 90, INK, 5),
            rect(-70, 90, 140, 80, "#b5763f", 12, INK, 7), line(-70, 120, 70, 120, INK, 4)]
    return svg(400, 560, [group(body, 200, 370)])


def boss_hand():
    """The octopus's hand reaching in from the right to take the hot-air balloon (level 0)."""
    arm = boss_art.arm()
    return svg(boss_art.AW, boss_art.AH, arm)


def soil_bar():
    w, h = 900, 70
    out = [rect(6, 10, w - 12, h - 20, "#8a5a34", 24, INK, 6), rect(6, 6, w - 12, 24, "#f19a3e", 12, INK, 6)]
    for x in range(60, w - 40, 110):
        out.append(group(poly(star_points(0, 0, 14, 6, 5), "#e0552f", INK, 3), x, 18))
    out.append(circle(w / 2, h / 2, 14, "#ffd23f", INK, 5))  # the pivot
    return svg(w, h, out)


def ice_cliff(part):
    """The left ice cliff: 'full', 'base' (without its slab) and 'trap' (the slab alone)."""
    w, h = 460, 760
    rock = path("M0 140H260Q300 300 240 460Q300 600 220 760H0Z", "#9fc3e0", INK, 7)
    rock_shade = path("M180 160Q240 320 180 470Q230 620 170 760H220Q300 600 240 460Q300 300 260 140Z", "#7ea8cc", None)
    snow = path("M0 130H264Q286 150 260 170Q200 160 120 176Q40 160 0 170Z", "#ffffff", INK, 6)
    slab = [path("M250 110H450V170Q400 200 340 176Q290 200 250 170Z", "#bfe9ff", INK, 7),
            path("M262 118H440", "none", "#ffffff", 8), path("M300 130l20 30l-10 16", "none", "#7ea8cc", 4)]
    if part == "full":
        return svg(w, h, [rock, rock_shade, snow] + slab)
    if part == "base":
        return svg(w, h, [rock, rock_shade, snow, path("M258 150l-6 20l8 12", "none", INK, 5)])
    return svg(220, 110, [group(slab, -240, -100)])


def space_bar(i):
    colors = ["#7ef0ff", "#ff6fd0", "#ffd23f", "#4cd07a"]
    w, h = 520, 56
    c = colors[i]
    out = [rect(6, 6, w - 12, h - 12, "#23265a", 26, c, 6), rect(18, 16, w - 36, 10, c, 5, None, 0, 'opacity="0.6"')]
    for x in range(50, w - 30, 70):
        out.append(circle(x, h / 2 + 6, 5, c, None))
    return svg(w, h, out)


def build_backgrounds(out_anims):
    for region in REGIONS:
        write(f"background/{region}/backdrop.svg", backdrop(region))
        write(f"level/{region}/platform_left.svg", tile_piece(region, "left"))
        write(f"level/{region}/platform_middle.svg", tile_piece(region, "middle"))
        write(f"level/{region}/platform_right.svg", tile_piece(region, "right"))
        write(f"level/{region}/ground.svg", ground(region))
    write("background/meadow/hot_air_balloon.svg", hot_air_balloon())
    write("background/meadow/boss_hand.svg", boss_hand())
    write("level/maple_farm/soil_bar.svg", soil_bar())
    for part in ("full", "base", "trap"):
        write(f"level/snowy_valley/ice_cliff_{part}.svg", ice_cliff(part))
    for i in range(4):
        write(f"level/endless/space_bar{i + 1}.svg", space_bar(i))


BUILDERS = [build_backgrounds]
