#!/usr/bin/env python3
"""Writes Coin Rig's vector pictures and animation clips. Run from anywhere:

    python3 content/pictures/make_art.py

Everything here is drawn from a few shapes so the tiers stay consistent: graphics cards
grow longer and gain fans, coolers gain fins and colour, fans change hub and blade colour.
"""
import colorsys
import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.dirname(HERE)


def write(path, text):
    full = os.path.join(HERE, path + ".svg")
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(text)


def write_clip(name, layers):
    full = os.path.join(CONTENT, "animations", name + ".json")
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump({"layers": layers}, f, indent=1)
        f.write("\n")


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">\n{body}</svg>\n')


def hexcolour(h, s, v):
    r, g, b = colorsys.hsv_to_rgb(h % 1.0, max(0, min(1, s)), max(0, min(1, v)))
    return "#%02x%02x%02x" % (round(r * 255), round(g * 255), round(b * 255))


def blades(cx, cy, r, n, colour, angle=0.0):
    """n curved blades around (cx, cy)."""
    out = []
    for k in range(n):
        a = math.radians(angle + k * 360.0 / n)
        a2 = a + math.radians(360.0 / n * 0.55)
        x1, y1 = cx + r * 0.28 * math.cos(a), cy + r * 0.28 * math.sin(a)
        x2, y2 = cx + r * math.cos(a + 0.35), cy + r * math.sin(a + 0.35)
        x3, y3 = cx + r * 0.92 * math.cos(a2 + 0.3), cy + r * 0.92 * math.sin(a2 + 0.3)
        x4, y4 = cx + r * 0.3 * math.cos(a2), cy + r * 0.3 * math.sin(a2)
        out.append(f'<path d="M{x1:.1f} {y1:.1f} Q{x2:.1f} {y2:.1f} {x3:.1f} {y3:.1f} '
                   f'L{x4:.1f} {y4:.1f} Z" fill="{colour}"/>')
    return "\n".join(out) + "\n"


def fan(cx, cy, r, frame_colour, blade_colour, hub_colour, n=7, angle=0.0, ring=None):
    body = f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{frame_colour}"/>\n'
    body += f'<circle cx="{cx}" cy="{cy}" r="{r * 0.9:.1f}" fill="#0d0f14"/>\n'
    if ring:
        body += (f'<circle cx="{cx}" cy="{cy}" r="{r * 0.86:.1f}" fill="none" stroke="{ring}" '
                 f'stroke-width="{max(2, r * 0.06):.1f}"/>\n')
    body += blades(cx, cy, r * 0.84, n, blade_colour, angle)
    body += f'<circle cx="{cx}" cy="{cy}" r="{r * 0.26:.1f}" fill="{hub_colour}"/>\n'
    return body


# Graphics cards, side view: 1 to 50. Every five cards are one generation with its own
# colour; later generations are longer and carry more fans.
def gpu(n):
    gen = (n - 1) // 5
    step = (n - 1) % 5
    hue = (0.58 + gen * 0.13) % 1.0
    shroud = hexcolour(hue, 0.45 + step * 0.08, 0.5 + step * 0.06)
    accent = hexcolour(hue + 0.05, 0.85, 0.95)
    fans = 1 if n <= 10 else 2 if n <= 30 else 3
    length = 400 + n * 3.0  # out of 560
    x0 = (560 - length) / 2
    body = f'<rect x="{x0:.1f}" y="86" width="{length:.1f}" height="10" fill="#1c6b3a"/>\n'
    body += f'<rect x="{x0 + 30:.1f}" y="92" width="{length * 0.45:.1f}" height="8" fill="#d9b84a"/>\n'
    body += (f'<rect x="{x0:.1f}" y="8" width="{length:.1f}" height="80" rx="10" '
             f'fill="{shroud}" stroke="#0b0c10" stroke-width="3"/>\n')
    body += f'<rect x="{x0 + 6:.1f}" y="12" width="{length - 12:.1f}" height="6" rx="3" fill="{accent}"/>\n'
    if n > 20:  # a backplate line on the better cards
        body += f'<rect x="{x0 + 6:.1f}" y="78" width="{length - 12:.1f}" height="5" fill="#c7cbd4"/>\n'
    slot = length / fans
    for k in range(fans):
        cx = x0 + slot * (k + 0.5)
        body += fan(round(cx, 1), 50, min(34, slot * 0.42), "#2a2d36", "#8b93a6" if n < 40 else accent, accent)
    # the bracket at the left end
    body += f'<rect x="{x0 - 14:.1f}" y="4" width="14" height="90" fill="#aab0bc"/>\n'
    return svg(560, 100, body)


# Air coolers seen from above, 11 to 24: a fin stack and a fan, colder colours higher up.
def cooler(n):
    k = n - 11
    hue = 0.55 - k * 0.035
    fins = hexcolour(0.6, 0.08, 0.72 + k * 0.015)
    fan_colour = hexcolour(hue, 0.7, 0.85)
    body = '<rect x="10" y="10" width="180" height="180" rx="16" fill="#3b3f48"/>\n'
    count = 9 + k
    for i in range(count):
        y = 18 + i * (164 / count)
        body += f'<rect x="18" y="{y:.1f}" width="164" height="{164 / count * 0.55:.1f}" fill="{fins}"/>\n'
    if k >= 5:  # heat pipes on the bigger towers
        for i in range(2 + k // 4):
            x = 30 + i * (140 / (2 + k // 4))
            body += f'<rect x="{x:.1f}" y="4" width="10" height="192" rx="5" fill="#c88a4a"/>\n'
    body += fan(100, 100, 70 if k < 8 else 78, "#1d2027", fan_colour, "#e8ecf2", n=9 if k > 6 else 7)
    return svg(200, 200, body)


# All-in-one pump heads, 1 to 10: a round head on a cold plate with two tubes.
def aio_base(n):
    hue = (0.05 + n * 0.09) % 1.0
    head = hexcolour(hue, 0.55, 0.75)
    body = '<rect x="4" y="40" width="212" height="140" rx="20" fill="#2b2f38"/>\n'
    body += '<path d="M150 70 C 190 60, 205 30, 216 0" stroke="#111" stroke-width="18" fill="none"/>\n'
    body += '<path d="M150 150 C 190 160, 205 190, 216 220" stroke="#111" stroke-width="18" fill="none"/>\n'
    body += f'<circle cx="110" cy="110" r="78" fill="#15171c" stroke="{head}" stroke-width="8"/>\n'
    return body, head


def aio_picture(n):
    body, head = aio_base(n)
    body += f'<circle cx="110" cy="110" r="52" fill="{head}" opacity="0.85"/>\n'
    body += '<circle cx="110" cy="110" r="20" fill="#f3f5f8"/>\n'
    return svg(220, 220, body)


def aio_ring(n):
    _, head = aio_base(n)
    body = ''
    for k in range(6):
        a = math.radians(k * 60)
        x, y = 110 + 50 * math.cos(a), 110 + 50 * math.sin(a)
        body += f'<circle cx="{x:.1f}" cy="{y:.1f}" r="12" fill="{head}"/>\n'
    body += '<circle cx="110" cy="110" r="22" fill="#f3f5f8"/>\n'
    return svg(220, 220, body)


# Case fans, 1 to 10: a horizontal strip of fans (top) and an upright one (sides).
def fan_colours(n):
    hue = (0.0 + n * 0.1) % 1.0
    blade = hexcolour(hue, 0.15 + n * 0.07, 0.9)
    ring = hexcolour(hue, 0.9, 1.0) if n >= 4 else None
    return blade, ring


def casefan(n, vertical, angle=0.0):
    blade, ring = fan_colours(n)
    count = 3
    if vertical:
        w, h = 70, 240
        body = '<rect x="2" y="2" width="66" height="236" rx="10" fill="#22252d"/>\n'
        for k in range(count):
            body += fan(35, 40 + k * 80, 31, "#30343e", blade, "#d7dbe2", angle=angle + k * 17, ring=ring)
    else:
        w, h = 260, 80
        body = '<rect x="2" y="2" width="256" height="76" rx="10" fill="#22252d"/>\n'
        for k in range(count):
            body += fan(43 + k * 87, 40, 35, "#30343e", blade, "#d7dbe2", angle=angle + k * 17, ring=ring)
    return svg(w, h, body)


# Processor fans for the clips: a square frame and a blade layer that the clip spins.
CPU_FAN_CLIPS = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 25]


def cpu_fan_frame(k):
    hue = (0.6 + k * 0.07) % 1.0
    edge = hexcolour(hue, 0.5, 0.55) if k else "#4a4e58"
    body = f'<rect x="6" y="6" width="188" height="188" rx="22" fill="#23262e" stroke="{edge}" stroke-width="8"/>\n'
    body += '<circle cx="100" cy="100" r="86" fill="#0d0f14"/>\n'
    if k >= 25:
        body += f'<circle cx="100" cy="100" r="82" fill="none" stroke="{hexcolour(0.85, 0.8, 1)}" stroke-width="5"/>\n'
    return svg(200, 200, body)


def cpu_fan_blades(k):
    hue = (0.6 + k * 0.07) % 1.0
    colour = hexcolour(hue, 0.25 + k * 0.03, 0.85) if k else "#9aa0ad"
    body = blades(100, 100, 80, 7 if k < 6 else 9, colour)
    body += '<circle cx="100" cy="100" r="24" fill="#e6e9ef"/>\n'
    return svg(200, 200, body)


# Shop row backgrounds and the format button.
def row(fill, edge):
    return svg(1020, 100, f'<rect x="2" y="2" width="1016" height="96" rx="14" fill="{fill}" '
                          f'stroke="{edge}" stroke-width="4"/>\n')


# Seven-segment glyphs, so the pictures need no font.
SEGMENTS = {"0": "abcdef", "1": "bc", "2": "abdeg", "3": "abcdg", "4": "bcfg", "5": "acdfg",
            "6": "acdefg", "7": "abc", "8": "abcdefg", "9": "abcdfg", "E": "adefg"}


def glyph(ch, x, y, w, h, t, colour):
    """One character in the box (x, y, w, h), strokes t thick."""
    half = h / 2
    bars = {"a": (x, y, w, t), "d": (x, y + h - t, w, t), "g": (x, y + half - t / 2, w, t),
            "f": (x, y, t, half), "b": (x + w - t, y, t, half),
            "e": (x, y + half, t, half), "c": (x + w - t, y + half, t, half)}
    return "".join(f'<rect x="{bx:.1f}" y="{by:.1f}" width="{bw:.1f}" height="{bh:.1f}" rx="{t / 3:.1f}" fill="{colour}"/>\n'
                   for bx, by, bw, bh in (bars[s] for s in SEGMENTS[ch]))


def format_button(text, small=""):
    colour = "#5ad1ff"
    body = f'<rect x="3" y="3" width="104" height="74" rx="16" fill="#1f2a3a" stroke="{colour}" stroke-width="5"/>\n'
    w, gap = 18, 8
    total = len(text) * w + (len(text) - 1) * gap + (12 if small else 0)
    x = (110 - total) / 2
    for ch in text:
        body += glyph(ch, x, 22, w, 36, 5, colour)
        x += w + gap
    if small:  # a raised exponent digit
        body += glyph(small, x - gap + 4, 14, 10, 18, 3, colour)
    return svg(110, 80, body)


def settings_gear():
    body = button_frame()
    for angle in range(0, 360, 45):
        body += f'<rect x="56" y="20" width="16" height="22" rx="3" fill="#5ad1ff" transform="rotate({angle} 64 64)"/>\n'
    body += '<circle cx="64" cy="64" r="29" fill="#5ad1ff"/>\n'
    body += '<circle cx="64" cy="64" r="12" fill="#1f2a3a"/>\n'
    return svg(128, 128, body)


# The tutorial's guide: a small friendly robot, drawn in light greys so the screen's tint
# colours it, with frames for blinking and talking.
def guide(eyes_open=True, mouth=0, squeeze=1.0):
    body = '<rect x="112" y="10" width="16" height="40" rx="6" fill="#c9d2dc"/>\n'
    body += '<circle cx="120" cy="12" r="12" fill="#ffffff"/>\n'
    body += '<rect x="30" y="44" width="180" height="140" rx="40" fill="#eef3f8" stroke="#8a96a6" stroke-width="6"/>\n'
    body += '<rect x="54" y="72" width="132" height="78" rx="26" fill="#22303f"/>\n'
    for cx in (92, 148):
        if eyes_open:
            body += f'<circle cx="{cx}" cy="104" r="14" fill="#9ff0ff"/>\n<circle cx="{cx + 4}" cy="100" r="5" fill="#ffffff"/>\n'
        else:
            body += f'<rect x="{cx - 14}" y="102" width="28" height="6" rx="3" fill="#9ff0ff"/>\n'
    mouths = ['<rect x="104" y="128" width="32" height="6" rx="3" fill="#9ff0ff"/>',
              '<rect x="102" y="124" width="36" height="14" rx="7" fill="#9ff0ff"/>',
              '<ellipse cx="120" cy="131" rx="12" ry="10" fill="#9ff0ff"/>']
    body += mouths[mouth] + "\n"
    body += '<rect x="60" y="184" width="120" height="80" rx="24" fill="#dfe6ee" stroke="#8a96a6" stroke-width="6"/>\n'
    body += '<circle cx="120" cy="222" r="16" fill="#ffd166"/>\n'
    body += '<rect x="10" y="196" width="46" height="20" rx="10" fill="#c9d2dc"/>\n'
    body += '<rect x="184" y="196" width="46" height="20" rx="10" fill="#c9d2dc"/>\n'
    body += '<rect x="78" y="262" width="28" height="32" rx="10" fill="#8a96a6"/>\n'
    body += '<rect x="134" y="262" width="28" height="32" rx="10" fill="#8a96a6"/>\n'
    if squeeze != 1.0:
        body = f'<g transform="translate(120 0) scale({1 / squeeze:.4f} 1) translate(-120 0)">\n{body}</g>\n'
    return svg(240, 300, body)


def bubble():
    # No tail: the guide stands on either side of it.
    body = '<rect x="6" y="6" width="548" height="228" rx="34" fill="#ffffff" stroke="#5ad1ff" stroke-width="6"/>\n'
    body += '<rect x="24" y="22" width="470" height="10" rx="5" fill="#e4f6ff"/>\n'
    return svg(560, 240, body)


# Round-cornered buttons in the style of the sound and format buttons.
BUTTON_EDGE = "#5ad1ff"
BUTTON_FILL = "#1f2a3a"


def button_frame(edge=BUTTON_EDGE, fill=BUTTON_FILL):
    return f'<rect x="4" y="4" width="120" height="120" rx="24" fill="{fill}" stroke="{edge}" stroke-width="6"/>\n'


def signin_button(signed_in):
    """A player's head and shoulders, with a green tick when signed in, grey when not."""
    colour = BUTTON_EDGE if signed_in else "#7d8796"
    body = button_frame(colour)
    body += f'<circle cx="60" cy="48" r="18" fill="{colour}"/>\n'
    body += f'<path d="M28 100 C 30 76, 90 76, 92 100 Z" fill="{colour}"/>\n'
    if signed_in:
        body += '<circle cx="96" cy="92" r="20" fill="#2f8a4a" stroke="#1f2a3a" stroke-width="4"/>\n'
        body += ('<path d="M86 92 L94 100 L107 84" stroke="#ffffff" stroke-width="6" fill="none" '
                 'stroke-linecap="round" stroke-linejoin="round"/>\n')
    else:
        body += '<circle cx="96" cy="92" r="20" fill="#4a5260" stroke="#1f2a3a" stroke-width="4"/>\n'
        body += '<rect x="86" y="89" width="20" height="6" rx="3" fill="#d7dbe2"/>\n'
    return svg(128, 128, body)


def trophy():
    gold = "#ffd166"
    body = button_frame()
    body += f'<path d="M38 28 H90 V52 C 90 72, 76 82, 64 82 C 52 82, 38 72, 38 52 Z" fill="{gold}"/>\n'
    body += f'<path d="M38 34 H24 C 24 54, 32 60, 42 62" stroke="{gold}" stroke-width="6" fill="none"/>\n'
    body += f'<path d="M90 34 H104 C 104 54, 96 60, 86 62" stroke="{gold}" stroke-width="6" fill="none"/>\n'
    body += f'<rect x="58" y="80" width="12" height="14" fill="{gold}"/>\n'
    body += f'<rect x="42" y="94" width="44" height="12" rx="4" fill="{gold}"/>\n'
    body += '<rect x="54" y="38" width="20" height="6" rx="3" fill="#fff3cf"/>\n'
    return svg(128, 128, body)


def help_button():
    body = button_frame()
    body += ('<path d="M44 48 C 44 30, 84 28, 84 48 C 84 62, 64 62, 64 76" stroke="#5ad1ff" '
             'stroke-width="11" fill="none" stroke-linecap="round"/>\n')
    body += '<circle cx="64" cy="98" r="7" fill="#5ad1ff"/>\n'
    return svg(128, 128, body)


def close_button():
    body = '<circle cx="64" cy="64" r="58" fill="#2a2f3b" stroke="#c9d2dc" stroke-width="6"/>\n'
    body += ('<path d="M42 42 L86 86 M86 42 L42 86" stroke="#ffffff" stroke-width="11" '
             'stroke-linecap="round"/>\n')
    return svg(128, 128, body)


def small_close():
    """The tutorial bubble's own close control."""
    body = '<circle cx="32" cy="32" r="28" fill="#2a2f3b" stroke="#5ad1ff" stroke-width="4"/>\n'
    body += '<path d="M21 21 L43 43 M43 21 L21 43" stroke="#ffffff" stroke-width="6" stroke-linecap="round"/>\n'
    return svg(64, 64, body)


def panel(w, h):
    return svg(w, h, f'<rect x="4" y="4" width="{w - 8}" height="{h - 8}" rx="30" fill="#1a1e28" '
                     f'stroke="#3d4658" stroke-width="6"/>\n')


def notice():
    return svg(760, 96, '<rect x="3" y="3" width="754" height="90" rx="45" fill="#2b2230" '
                        'stroke="#ffb347" stroke-width="5" opacity="0.97"/>\n')


def ad_show():
    """What the simulated ad plays: a little stage of rising bars."""
    body = '<rect x="6" y="6" width="628" height="468" rx="28" fill="#131826" stroke="#3d4658" stroke-width="6"/>\n'
    for i in range(5):
        h = 90 + 55 * i
        body += (f'<rect x="{92 + i * 96}" y="{400 - h}" width="70" height="{h}" rx="10" '
                 f'fill="{hexcolour(0.12 - 0.025 * i, 0.8, 0.95)}"/>\n')
    body += '<rect x="60" y="400" width="520" height="8" rx="4" fill="#5ad1ff"/>\n'
    return svg(640, 480, body)


# Tabs: idle and selected.
def tab(w, h, selected):
    fill = "#2f5f8f" if selected else "#262b36"
    edge = "#5ad1ff" if selected else "#3a4150"
    body = f'<rect x="2" y="2" width="{w - 4}" height="{h - 4}" rx="14" fill="{fill}" stroke="{edge}" stroke-width="4"/>\n'
    if selected:
        body += f'<rect x="14" y="{h - 12}" width="{w - 28}" height="7" rx="3" fill="#5ad1ff"/>\n'
    return svg(w, h, body)


# Processors seen from above, 1 to 50: a heat spreader on a green board; every ten models
# one generation with its own colour, and the better models of a generation carry more
# gold contacts and a brighter label stripe.
def cpu(n):
    gen = max(0, (n - 1) // 10)
    step = max(0, (n - 1) % 10)
    board = hexcolour(0.36 - gen * 0.05, 0.6, 0.35 + gen * 0.05)
    lid = hexcolour(0.6 - gen * 0.12, 0.12 + step * 0.03, 0.78 + step * 0.02)
    stripe = hexcolour(0.6 - gen * 0.12, 0.85, 0.95)
    body = f'<rect x="8" y="8" width="184" height="184" rx="12" fill="{board}"/>\n'
    pins = 4 + step // 2
    for i in range(pins):
        x = 20 + i * (160 / pins)
        body += f'<rect x="{x:.1f}" y="12" width="{160 / pins * 0.5:.1f}" height="10" fill="#d9b84a"/>\n'
        body += f'<rect x="{x:.1f}" y="178" width="{160 / pins * 0.5:.1f}" height="10" fill="#d9b84a"/>\n'
    body += f'<rect x="36" y="36" width="128" height="128" rx="10" fill="{lid}" stroke="#7b818d" stroke-width="4"/>\n'
    # The cooler covers the middle: the tier shows on the rim, a bar that grows along the
    # bottom edge and one dot per generation down the left edge.
    if n > 0:
        body += f'<rect x="24" y="166" width="{16 + step * 16}" height="8" rx="4" fill="{stripe}"/>\n'
        for i in range(gen + 1):
            body += f'<circle cx="26" cy="{40 + i * 26}" r="7" fill="{stripe}"/>\n'
    return svg(200, 200, body)


# Memory sticks, upright, 0 (the stock stick) and 1 to 50: a board with chips and gold
# contacts; DDR1 to DDR4 generations differ in colour, bigger modules carry more chips and
# a heat spreader.
def ram(n):
    gen = 0 if n <= 5 else 1 if n <= 14 else 2 if n <= 28 else 3
    step = n / 50
    hue = (0.33, 0.58, 0.0, 0.78)[gen]
    board = hexcolour(hue, 0.55, 0.32 + step * 0.25)
    spreader = hexcolour(hue, 0.7, 0.75 + step * 0.2)
    body = f'<rect x="4" y="4" width="52" height="232" rx="6" fill="{board}"/>\n'
    chips = 3 + min(5, n // 8)
    for i in range(chips):
        y = 18 + i * (190 / chips)
        body += f'<rect x="14" y="{y:.1f}" width="32" height="{190 / chips * 0.7:.1f}" rx="3" fill="#16181d"/>\n'
    if n >= 15:  # heat spreaders from DDR3 on
        body += f'<rect x="8" y="8" width="44" height="200" rx="8" fill="{spreader}" opacity="0.85"/>\n'
        body += f'<rect x="24" y="20" width="12" height="{40 + gen * 20}" rx="4" fill="#ffffff" opacity="0.6"/>\n'
    for i in range(6):
        body += f'<rect x="{8 + i * 8}" y="214" width="5" height="18" fill="#d9b84a"/>\n'
    return svg(60, 240, body)


# Power supplies, 0 (none bought: the stock one) and 1 to 17: a box with a fan grille and a
# wattage bar that fills as the models grow; the bigger ones carry a coloured rim.
def psu(n):
    hue = 0.58 - n * 0.03
    rim = hexcolour(hue, 0.8, 0.9) if n >= 6 else "#5a606c"
    body = f'<rect x="3" y="3" width="294" height="64" rx="10" fill="#1b1e25" stroke="{rim}" stroke-width="5"/>\n'
    body += '<circle cx="40" cy="35" r="24" fill="#0d0f14" stroke="#3a3f4a" stroke-width="3"/>\n'
    for k in range(4):
        body += f'<circle cx="40" cy="35" r="{6 + k * 5}" fill="none" stroke="#4a505c" stroke-width="2"/>\n'
    body += '<rect x="78" y="46" width="200" height="10" rx="5" fill="#2c313c"/>\n'
    body += f'<rect x="78" y="46" width="{12 + n * 11}" height="10" rx="5" fill="{hexcolour(hue, 0.7, 1.0)}"/>\n'
    body += '<rect x="78" y="14" width="60" height="8" rx="4" fill="#3a3f4a"/>\n'
    return svg(300, 70, body)


# The small slot numbers of the case: printed on the board like its other markings, flat
# and without an edge, so they read as labels rather than buttons.
def slot_badge():
    return svg(64, 40, '<rect x="6" y="8" width="52" height="24" rx="4" fill="#3a404c" opacity="0.55"/>\n')


# A card slot with nothing in it: the board's strip with the long connector and its latch.
def pcie_slot():
    body = '<rect x="0" y="0" width="600" height="110" rx="8" fill="#2a2e37"/>\n'
    body += '<rect x="40" y="62" width="520" height="22" rx="4" fill="#12151b" stroke="#4a505c" stroke-width="2"/>\n'
    body += '<rect x="150" y="62" width="8" height="22" fill="#2a2e37"/>\n'  # the key notch
    body += '<rect x="566" y="56" width="18" height="34" rx="3" fill="#4a505c"/>\n'  # the latch
    for k in range(24):
        x = 52 + k * 21
        if 140 < x < 164:
            continue
        body += f'<rect x="{x}" y="68" width="9" height="10" fill="#b08d3c" opacity="0.7"/>\n'
    body += '<rect x="40" y="24" width="120" height="10" rx="5" fill="#3a404c"/>\n'
    return svg(600, 110, body)


# The heat glow over a card slot, white to take the heat's red: a bright rim and a faint
# inside, so a hot slot glows at its edge instead of turning into a flat red box.
def heat_glow():
    body = '<rect x="4" y="4" width="592" height="102" rx="14" fill="#ffffff" fill-opacity="0.25" ' \
           'stroke="#ffffff" stroke-width="8"/>\n'
    return svg(600, 110, body)


def main():
    for n in range(1, 51):
        write(f"gpus/gpu{n}", gpu(n))
    for n in range(11, 25):
        write(f"coolers/cooler{n}", cooler(n))
    for n in range(1, 11):
        write(f"AIO/aio_{n}", aio_picture(n))
        write(f"anim/aio_ring_{n}", aio_ring(n))
        write(f"CaseFans/casefan_{n}", casefan(n, False))
        write(f"CaseFans/casefan_{n}_vertical", casefan(n, True))
    for n in (6, 8, 10):  # the spinning models: four frames each
        frames_top, frames_side = [], []
        for f in range(4):
            write(f"anim/casefan_{n}_f{f}", casefan(n, False, angle=f * 90 / 7 * 1.0))
            write(f"anim/casefan_{n}_vertical_f{f}", casefan(n, True, angle=f * 90 / 7 * 1.0))
            frames_top.append(f"anim/casefan_{n}_f{f}")
            frames_side.append(f"anim/casefan_{n}_vertical_f{f}")
        write_clip(f"casefan_{n}", [{"frames": frames_top, "fps": 24}])
        write_clip(f"casefan_vertical_{n}", [{"frames": frames_side, "fps": 24}])
    for k in CPU_FAN_CLIPS:
        write(f"anim/cpu_fan_frame_{k}", cpu_fan_frame(k))
        write(f"anim/cpu_fan_blades_{k}", cpu_fan_blades(k))
        write_clip(f"cpu_fan_{k}", [{"picture": f"anim/cpu_fan_frame_{k}"},
                                    {"picture": f"anim/cpu_fan_blades_{k}", "spin": -720 - 40 * k, "scale": 0.95}])
    for n in (5, 6, 8, 9, 10):
        write_clip(f"aio_{n}", [{"picture": f"AIO/aio_{n}"},
                                {"picture": f"anim/aio_ring_{n}", "spin": -240, "scale": 1.0}])
    write("ui/format_norm", format_button("123"))
    write("ui/format_eng", format_button("1E", "3"))
    write("ui/format_sci", format_button("1E", "9"))
    write("ui/settings", settings_gear())
    write("ui/signin_on", signin_button(True))
    write("ui/signin_off", signin_button(False))
    write("ui/leaderboard", trophy())
    write("ui/help", help_button())
    write("ui/close", close_button())
    write("ui/close_small", small_close())
    write("ui/panel", panel(900, 1000))
    write("ui/notice", notice())
    write("ui/tab", tab(200, 70, False))
    write("ui/tab_selected", tab(200, 70, True))
    write("ui/slot_badge", slot_badge())
    write("ui/pcie_slot", pcie_slot())
    write("ui/heat_glow", heat_glow())
    # Shop rows, affordable and not, for the two families of lists: dark enough that white
    # text and the green effect line both read at 4.5:1.
    write("ui/afford1", row("#246938", "#7ee69a"))
    write("ui/afford2", row("#276674", "#7ed6e6"))
    write("ui/unafford1", row("#5a2a2a", "#c86a6a"))
    write("ui/unafford2", row("#5a3a2a", "#c88a6a"))
    write("boosts/ad_show", ad_show())
    for n in range(0, 51):
        write(f"cpus/cpu{n}", cpu(n))
    for n in range(0, 51):
        write(f"rams/ram{n}", ram(n))
    for n in range(0, 18):
        write(f"psus/psu{n}", psu(n))
    write("tutorial/tavik", guide())
    write("tutorial/bubble", bubble())
    idle = []
    for f, open_eyes in enumerate((True, True, True, False)):
        write(f"anim/tavik_idle_f{f}", guide(open_eyes))
        idle.append(f"anim/tavik_idle_f{f}")
    write_clip("tavik_0", [{"frames": idle, "fps": 3}])
    talk = []
    for f, mouth in enumerate((0, 1, 2, 1)):
        # The tutorial shows this clip stretched 1.8 times in width.
        write(f"anim/tavik_talk_f{f}", guide(True, mouth, squeeze=1.8))
        talk.append(f"anim/tavik_talk_f{f}")
    write_clip("tavik_1", [{"frames": talk, "fps": 8}])

if __name__ == "__main__":
    main()
