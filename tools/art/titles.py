"""The home screen's title pictures, the HUD's pause button and the endless level's new-record badge."""
from svgkit import INK, SEATS, circle, curve, ellipse, group, n, path, poly, rect, star_points, svg, write

SEAT_COLOURS = [SEATS[c] for c in ("pink", "blue", "yellow", "green")]


# --- Pause button (108 x 108) ---------------------------------------------------------------

def pause_button(look):
    """A round paper plate with two bars. "pressed" sinks and darkens; "focus" wears a yellow rim."""
    s = 108
    c = s / 2
    dy = 4 if look == "pressed" else 0
    plate = "#e9dfcc" if look == "pressed" else "#fffaf0"
    body = []
    if look != "pressed":  # the plate's foot shows under it while it stands up
        body.append(circle(c, c + 5, 46, "#b9b0a6", INK, 4))
    if look == "focus":
        body.append(circle(c, c + dy, 51, "#ffd23f", INK, 4))
    body += [circle(c, c + dy, 44 if look == "focus" else 46, plate, INK, 4),
             ellipse(c - 16, c - 18 + dy, 16, 10, "#ffffff", None,
                     extra=f'opacity="0.55" transform="rotate(-30 {n(c - 16)} {n(c - 18 + dy)})"')]
    for x in (c - 13, c + 13):
        body.append(rect(x - 8, c - 22 + dy, 16, 44, "#ff6fa8" if look == "focus" else INK, 6, INK, 4))
    return svg(s, s, body)


# --- New-record badge (180 x 90) ------------------------------------------------------------

def new_record_badge():
    """A pink ribbon with folded tails behind a gold star burst, sparkles about it. No text."""
    w, h = 180, 90
    cx, cy = w / 2, h / 2
    body = [
        # the ribbon's tails, folded behind
        poly([(6, 30), (46, 30), (46, 70), (6, 70), (20, 50)], "#d94a86", INK, 4),
        poly([(w - 6, 30), (w - 46, 30), (w - 46, 70), (w - 6, 70), (w - 20, 50)], "#d94a86", INK, 4),
        # the band across
        path(f"M30 26Q{n(cx)} 14 {w - 30} 26V62Q{n(cx)} 50 30 62Z", "#ff6fa8", INK, 4),
        curve(f"M40 31Q{n(cx)} 21 {w - 40} 31", "#ffffff", 3, 'opacity="0.5"'),
        # the burst and its star
        poly(star_points(cx, cy, 42, 30, 12), "#ffe98a", INK, 4),
        poly(star_points(cx, cy + 1, 27, 12), "#ffd23f", INK, 4),
        path(f"M{n(cx + 20)} {n(cy + 6)}L{n(cx + 7)} {n(cy + 10)}L{n(cx)} {n(cy + 21)}L{n(cx - 5)} {n(cy + 11)}Z",
             "#e0a81c", None),
        ellipse(cx - 7, cy - 7, 5, 8, "#ffffff", None, extra=f'opacity="0.6" transform="rotate(35 {n(cx - 7)} {n(cy - 7)})"'),
    ]
    for x, y, r in ((22, 14, 7), (w - 20, 16, 6), (w - 28, h - 10, 5), (30, h - 10, 5)):
        body.append(poly(star_points(x, y, r, r * 0.35, 4), "#ffffff", INK, 2.5))
    return svg(w, h, body)


# --- Titles ---------------------------------------------------------------------------------

# Lowercase letters as pen strokes on a shared grid: ascender top, x-height top, baseline, descender.
ASC, XH, BASE, DESC = 30, 110, 215, 285
STROKE = 42  # the letter's colour
RIM = 60  # its outline

LETTERS = {  # letter -> (width, centre-line path)
    "Z": (150, f"M0 {ASC}H150L0 {BASE}H150"),
    "e": (120, f"M8 162H112C112 130 90 {XH} 60 {XH}C28 {XH} 4 134 4 162C4 192 28 {BASE} 60 {BASE}"
               f"C80 {BASE} 96 207 108 195"),
    "p": (115, f"M0 {XH}V{DESC}M0 138C15 116 35 {XH} 58 {XH}C92 {XH} 115 132 115 162"
               f"C115 192 92 {BASE} 58 {BASE}C35 {BASE} 15 206 0 188"),
    "h": (110, f"M0 {ASC}V{BASE}M0 145C15 120 35 {XH} 60 {XH}C92 {XH} 110 126 110 155V{BASE}"),
    "y": (120, f"M0 {XH}L62 208M120 {XH}L46 {DESC}"),
    "r": (88, f"M0 {XH}V{BASE}M0 155C15 124 42 {XH} 88 114"),
    "k": (110, f"M0 {ASC}V{BASE}M104 {XH}L6 172L110 {BASE}"),
    "i": (0, f"M0 {XH}V{BASE}"),
    "n": (110, f"M0 {XH}V{BASE}M0 145C15 120 35 {XH} 60 {XH}C92 {XH} 110 126 110 155V{BASE}"),
}
GAP = 70


def balloon_dot(x, y, colour, shade, r=24, string=30):
    """A small balloon used as a dot: round, knotted, with its string hanging down."""
    return [curve(f"M{n(x)} {n(y + r + 4)}q-6 {n(string / 2)} 0 {n(string)}", INK, 3),
            poly([(x - 5, y + r + 7), (x + 5, y + r + 7), (x, y + r - 2)], shade, INK, 3),
            ellipse(x, y, r, r * 1.15, colour, INK, 5),
            path(f"M{n(x + r - 3)} {n(y)}Q{n(x + r - 5)} {n(y + r)} {n(x)} {n(y + r * 1.12)}"
                 f"Q{n(x + r - 10)} {n(y + r - 8)} {n(x + r - 3)} {n(y)}Z", shade, None),
            ellipse(x - r * 0.4, y - r * 0.5, r * 0.22, r * 0.36, "#ffffff", None,
                    extra=f'opacity="0.6" transform="rotate(25 {n(x - r * 0.4)} {n(y - r * 0.5)})"')]


def stroke_letter(d, colour, shade):
    """One chunky letter: shadow, outline, shaded body, colour face and a soft highlight."""
    def pen(c, wdt, dx=0, dy=0, extra=""):
        t = f' transform="translate({dx} {dy})"' if dx or dy else ""
        e = f" {extra}" if extra else ""
        return (f'<path d="{d}" fill="none" stroke="{c}" stroke-width="{wdt}" stroke-linejoin="round" '
                f'stroke-linecap="round"{t}{e}/>')
    return [pen(INK, RIM, 8, 12), pen(INK, RIM), pen(shade, STROKE), pen(colour, STROKE - 12, -3, -4),
            pen("#ffffff", 7, -9, -10, 'opacity="0.45"')]


def title_en():
    word = "Zephyrkin"
    x = 40.0
    body, balloons = [], []
    for i, ch in enumerate(word):
        wdt, d = LETTERS[ch]
        colour, shade, _ = SEAT_COLOURS[i % 4]
        body.append(group(stroke_letter(d, colour, shade), x, 0))
        if ch == "i":  # the dot over the i is a balloon
            balloons += balloon_dot(x, 46, *SEAT_COLOURS[(i + 1) % 4][:2], r=22, string=16)
        x += wdt + GAP
    w = round(x - GAP + 60)
    # two more balloons float over the short letters at each end
    balloons += balloon_dot(40 + LETTERS["Z"][0] + GAP + 60, 44, *SEAT_COLOURS[2][:2], r=20, string=20)
    balloons += balloon_dot(w - 30, 60, *SEAT_COLOURS[0][:2], r=20, string=30)
    return svg(w, 320, body + balloons)


HAN = "气球小伙伴"
HAN_SIZE = 190
HAN_STEP = 214


def title_zh():
    """The Chinese name in the house font's bold letters on a paper cloud, balloons over it."""
    w, h = 1160, 330
    body = [path(f"M60 110Q40 60 110 60Q150 20 220 44Q300 16 380 44Q460 16 540 44Q620 16 700 44Q780 16 860 44"
                 f"Q940 20 1010 52Q1110 50 1100 120Q1140 180 1090 240Q1080 300 1000 290Q920 316 840 292"
                 f"Q760 316 680 292Q600 316 520 292Q440 316 360 292Q280 316 200 292Q110 310 80 250"
                 f"Q20 190 60 110Z", "#fffaf0", INK, 7, 'fill-opacity="0.85"'),
            curve("M110 80Q170 54 230 66", "#ffffff", 8, 'opacity="0.7"')]
    font = (f'font-family="WenQuanYi Micro Hei" font-size="{HAN_SIZE}" font-weight="bold" '
            f'text-anchor="middle" stroke-linejoin="round"')
    for i, glyph in enumerate(HAN):
        colour, shade, _ = SEAT_COLOURS[i % 4]
        x = 152 + i * HAN_STEP
        y = 252
        body += [f'<text x="{x + 7}" y="{y + 10}" {font} fill="{INK}" stroke="{INK}" stroke-width="26">{glyph}</text>',
                 f'<text x="{x}" y="{y}" {font} fill="{INK}" stroke="{INK}" stroke-width="26">{glyph}</text>',
                 f'<text x="{x}" y="{y}" {font} fill="{colour}" stroke="{shade}" stroke-width="4">{glyph}</text>']
        body += balloon_dot(x + 70, 44, *SEAT_COLOURS[(i + 2) % 4][:2], r=17, string=14)
    return svg(w, h, body)


def build_titles(out_anims):
    write("ui/hud/pause_button.svg", pause_button("normal"))
    write("ui/hud/pause_button_pressed.svg", pause_button("pressed"))
    write("ui/hud/pause_button_focus.svg", pause_button("focus"))
    write("ui/hud/new_record_badge.svg", new_record_badge())
    write("ui/title/title_en.svg", title_en())
    write("ui/title/title_zh.svg", title_zh())


BUILDERS = [build_titles]
