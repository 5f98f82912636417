#!/usr/bin/env python3
"""Generates the game's pictures other than the comic panels: sushi characters, toppings, costumes,
icons, slot and header pictures, studio and result animations, shop goods, frames and buttons,
room backgrounds, the launch logo and the application icon.

    python3 tools/art/gen_ui.py            # rewrites the SVG sources under assets/art/
    python3 tools/art/gen_ui.py --out DIR  # the same files under DIR/assets/art/ instead

Every folder written becomes one atlas (its path under assets/art/); the sprite is the file name.
"""
import json
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from svgkit import *  # noqa: E402
from settings import lantern  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ART = os.path.join(ROOT, "assets", "art")
WRITTEN = []

RICE = "#fffdf6"
GOLD = "#f4c23a"


def put(name, w, h, body, border=None, defs=""):
    """Writes assets/art/<name>.svg; border = [l, t, r, b] adds the 9-slice sidecar."""
    p = os.path.join(ART, name + ".svg")
    os.makedirs(os.path.dirname(p), exist_ok=True)
    with open(p, "w", encoding="utf-8") as fh:
        fh.write(svg_doc(w, h, body, defs))
    if border:
        with open(os.path.join(ART, name + ".slice.json"), "w") as fh:
            json.dump({"border": border}, fh)
            fh.write("\n")
    WRITTEN.append(name)


# ---- sushi characters ---------------------------------------------------------------------------

def rice_body(cx, base, w, h):
    o = [ellipse(cx, base - 4, w * 0.52, 10, "#000000", sw=0, opacity=0.12),
         path(f"M{cx-w/2},{base-18} Q{cx-w/2},{base-h} {cx},{base-h} Q{cx+w/2},{base-h} {cx+w/2},{base-18} "
              f"Q{cx+w/2},{base} {cx},{base} Q{cx-w/2},{base} {cx-w/2},{base-18} Z", RICE, INK, LINE)]
    for i, (dx, dy, a) in enumerate([(-0.3, 0.35, 20), (0.28, 0.3, -30), (-0.1, 0.2, 70), (0.12, 0.55, 10),
                                     (-0.36, 0.62, -40), (0.36, 0.7, 40)]):
        o.append(ellipse(cx + dx * w, base - dy * h, 6, 3, "#efe6d2", sw=0, transform=f"rotate({a} {f(cx + dx * w)} {f(base - dy * h)})"))
    return "".join(o)


def sushi_face(cx, cy, level, frame):
    o = []
    blink = frame == 2
    if level == 0:
        ex = "calm" if blink else "dot"
    elif level == 1:
        ex = "calm" if blink else "dot"
    else:
        ex = "happy"
    for x in (cx - 22, cx + 22):
        if ex == "happy" or (blink and level >= 1):
            o.append(path(f"M{x-9},{cy+2} Q{x},{cy-10} {x+9},{cy+2}", "none", INK, 4.5))
        elif ex == "calm":
            o.append(line(x - 8, cy, x + 8, cy, INK, 4.5))
        else:
            o.append(ellipse(x, cy, 5.5, 7, INK, sw=0) + circle(x + 2, cy - 3, 2, "#ffffff", sw=0))
    my = cy + 20
    if level == 0:
        o.append(line(cx - 7, my, cx + 7, my, INK, 4))
    elif level == 1:
        o.append(path(f"M{cx-9},{my-2} Q{cx},{my+7} {cx+9},{my-2}", "none", INK, 4))
    else:
        big = 14 if level == 2 else 18
        o.append(path(f"M{cx-big},{my-5} Q{cx},{my-7} {cx+big},{my-5} Q{cx+big-2},{my+big} {cx},{my+big} Q{cx-big+2},{my+big} {cx-big},{my-5} Z",
                      "#c2413f", INK, 3.5))
    if level >= 1:
        o.append(ellipse(cx - 38, cy + 12, 9, 5, "#f4a0a0", sw=0) + ellipse(cx + 38, cy + 12, 9, 5, "#f4a0a0", sw=0))
    if level == 3:
        o.append(star(cx - 70, cy - 30, 12, 4, 4, "#fff2a8", INK, 2) + star(cx + 72, cy - 20, 9, 3, 4, "#fff2a8", INK, 2))
    return "".join(o)


def gen_sushi_chara():
    # 200 x 170: the topping sits on the top 40 px of the rice, the costume above it
    for level in range(4):
        for frame in range(3):
            up = 0 if frame == 0 else 8
            w = 170 if frame == 0 else 160
            h = 118 if frame == 0 else 126
            body = rice_body(100, 166 - (0 if frame == 0 else 2), w, h)
            face = sushi_face(100, 166 - h * 0.42 - up * 0.3, level, frame)
            put(f"sushi/chara0/s{level}_{frame}", 200, 170, body + face)


# ---- toppings ----------------------------------------------------------------------------------

def neta_slab(col, stripe=None, n=4, shine=True, outline=INK):
    d = "M14,70 Q10,30 50,22 Q120,8 184,30 Q196,50 184,72 Q110,86 14,70 Z"
    o = [path(d, col, outline, LINE)]
    if stripe:
        for i in range(n):
            x = 48 + i * 34
            o.append(path(f"M{x},22 Q{x+14},48 {x+4},78", "none", stripe, 6))
        o.append(path(d, "none", outline, LINE))
    if shine:
        o.append(path("M40,34 Q80,22 120,24", "none", "#ffffff", 5, opacity=0.6))
    return "".join(o)


def gen_toppings():
    W_, H_ = 200, 100
    netas = [
        neta_slab("#f6e6a0", None) + rect(84, 14, 32, 70, "#2e3a2a", rx=4),                       # tamago
        neta_slab("#f7f4ec", "#e8e2d4", 3),                                                       # ika
        neta_slab("#f49a6a", "#fff0e0", 4),                                                       # salmon
        neta_slab("#f3a474", "#ffffff", 3) + path("M184,30 L198,14 L198,54 Z", "#e0603a", INK, 3.5),  # ebi
        neta_slab("#f0d8c8", "#e8c0b0", 3),                                                       # hamachi
        neta_slab("#e0463e", None),                                                               # maguro
        neta_slab("#9a6a4a", "#6a4a2a", 5) + path("M30,40 Q100,30 170,40", "none", "#c89a6a", 3),  # anago
        "".join([ellipse(100, 60, 86, 26, "#2e3a2a", INK, LINE)] + [circle(46 + i * 18 + (j % 2) * 9, 46 + j * 12, 10, "#f0502a", INK, 2.5)
                                                                   for j in range(2) for i in range(6)]),  # ikura
        "".join([ellipse(100, 60, 86, 26, "#2e3a2a", INK, LINE)] + [ellipse(48 + i * 26, 44 + (i % 2) * 8, 16, 12, "#f4a030", INK, 2.5)
                                                                   for i in range(5)]),             # uni
        neta_slab("#f8f0e6", None) + ellipse(100, 48, 40, 16, "#f4e0d0", sw=0),                     # hotate
        neta_slab("#f4a0a8", "#fbe0e4", 5),                                                       # chutoro
        neta_slab("#f8c8c8", "#ffffff", 6) + star(160, 30, 12, 4, 4, "#fff2a8", INK, 2),          # ootoro
    ]
    for i, body in enumerate(netas):
        put(f"sushi/neta/neta_{i:02d}", W_, H_, body)
    bad = (path("M20,60 L170,60", "none", INK, 12) + path("M20,60 L170,60", "none", "#b8b8a8", 6) +
           "".join(path(f"M{40+i*24},40 L{40+i*24},80", "none", "#b8b8a8", 5) for i in range(6)) +
           poly([(170, 60), (196, 36), (196, 84)], "#a8a898", INK, 3.5) + circle(12, 60, 14, "#a8a898", INK, 3.5) +
           line(6, 56, 18, 64, INK, 3) + line(18, 56, 6, 64, INK, 3) +
           path("M60,20 q6,-10 0,-18 M100,24 q6,-10 0,-18", "none", "#8a9a6a", 3))
    put("sushi/neta/bad", W_, H_, bad)
    special = (neta_slab(GOLD, "#fff2a8", 4) + star(40, 18, 14, 5, 4, "#ffffff", INK, 2) +
               star(170, 20, 11, 4, 4, "#ffffff", INK, 2) + star(110, 86, 9, 3, 4, "#fff2a8", INK, 2))
    put("sushi/neta/tokujo", W_, H_, special)


# ---- costumes (drawn for the sushi character: 200 x 140, the rice top at y 140) ------------------------

def gen_costumes():
    W_, H_ = 200, 140
    c = {}
    c["none"] = (circle(100, 76, 50, "none", "#b8b0a8", 6, stroke_dasharray="14 10") + line(66, 110, 134, 42, "#b8b0a8", 6))
    c["samurai-chonmage"] = (path("M40,140 Q36,100 70,96 L130,96 Q164,100 160,140 Z", "#3a2a22", INK, LINE) +
                             path("M84,98 Q84,60 120,40 Q132,36 136,46 Q112,60 108,98 Z", "#3a2a22", INK, LINE) +
                             rect(88, 86, 24, 14, "#ffffff", rx=3, stroke=INK, sw=3))
    c["nekotan-mimi"] = (poly([(36, 136), (44, 50), (92, 116)], "#e89a4a", INK, LINE) + poly([(50, 124), (54, 72), (80, 112)], "#f4b0b0", sw=0) +
                         poly([(164, 136), (156, 50), (108, 116)], "#4a3a34", INK, LINE) + poly([(150, 124), (146, 72), (120, 112)], "#f4b0b0", sw=0))
    c["uchuryori-helmet"] = (path("M20,140 Q20,20 100,20 Q180,20 180,140 Z", "#bfe6fb", INK, LINE, fill_opacity=0.55) +
                             path("M48,60 Q70,36 100,34", "none", "#ffffff", 8) + rect(14, 126, 172, 14, "#cfd8e8", rx=6, stroke=INK, sw=3.5) +
                             line(150, 34, 170, 6, INK, 4) + circle(172, 6, 6, "#f05a4a", INK, 2.5))
    pts = []
    for i in range(13):
        a = math.radians(180 + i * 15)
        rr = 84 + (12 if i % 2 else 0)
        pts.append((100 + math.cos(a) * rr, 138 + math.sin(a) * rr * 0.45))
    c["kappa-sara"] = (poly(pts, "#3e7a4a", INK, LINE) + ellipse(100, 108, 50, 16, "#e8f6ff", INK, LINE) + ellipse(88, 104, 18, 5, "#ffffff", sw=0))
    c["obake-sankaku"] = (path("M24,128 Q100,108 176,128", "none", INK, 14) + path("M24,128 Q100,108 176,128", "none", "#ffffff", 8) +
                          poly([(70, 122), (130, 122), (100, 64)], "#ffffff", INK, LINE))
    c["robo-antenna"] = (rect(70, 116, 60, 24, "#9fc0d8", rx=8, stroke=INK, sw=LINE) + line(100, 116, 100, 40, INK, 6) +
                         circle(100, 32, 14, "#f05a4a", INK, LINE) + path("M72,30 q-14,-10 -8,-24 M128,30 q14,-10 8,-24", "none", "#f4cf4a", 4))
    c["samurai-kabuto"] = (path("M24,140 Q24,52 100,52 Q176,52 176,140 Z", "#4a4a5e", INK, LINE) +
                           path("M100,64 L60,6 Q80,10 100,40 Q120,10 140,6 Z", GOLD, INK, LINE) +
                           path("M10,140 Q40,112 100,114 Q160,112 190,140 Z", "#6a6a82", INK, LINE) + circle(100, 88, 12, "#c2413f", INK, 3))
    c["nekotan-tantei"] = (path("M14,132 Q100,104 186,132 Q186,140 100,128 Q14,140 14,132 Z", "#8a6a4a", INK, LINE) +
                           path("M44,122 Q40,40 100,38 Q160,40 156,122 Z", "#a5825a", INK, LINE) +
                           path("M46,100 L154,100 L155,116 L45,116 Z", "#4a3a34", sw=0) + path("M80,44 Q100,60 120,44", "none", INK, 3.5))
    for name, body in c.items():
        put(f"sushi/zura/{name}", W_, H_, body)


# ---- icons -------------------------------------------------------------------------------------

def coin(cx, cy, r):
    return (circle(cx, cy + 3, r, "#c8922a", INK, LINE) + circle(cx, cy, r, GOLD, INK, LINE) +
            circle(cx, cy, r * 0.72, "none", "#d8a23a", 4) + text(cx, cy + r * 0.36, "寿", r * 0.95, "#b8821a"))


def diamond(cx, cy, s):
    pts = [(cx - 40 * s, cy - 12 * s), (cx - 22 * s, cy - 34 * s), (cx + 22 * s, cy - 34 * s), (cx + 40 * s, cy - 12 * s), (cx, cy + 38 * s)]
    return (poly(pts, "#7ad8f6", INK, LINE) + poly([(cx - 40 * s, cy - 12 * s), (cx + 40 * s, cy - 12 * s), (cx, cy + 38 * s)], "#4ab8e8", sw=0) +
            poly(pts, "none", INK, LINE) + line(cx - 40 * s, cy - 12 * s, cx + 40 * s, cy - 12 * s, INK, 3) +
            poly([(cx - 12 * s, cy - 30 * s), (cx + 4 * s, cy - 30 * s), (cx - 8 * s, cy - 16 * s)], "#ffffff", sw=0, opacity=0.8))


def shachihoko(cx, cy, s):
    """The golden roof fish: a tiger-faced head on the tiles, its body arched, the tail up in the air."""
    g = [rect(-40, 30, 80, 14, "#5a6478", rx=5, stroke=INK, sw=3),
         path("M-30,32 Q-44,-4 -18,-26 Q4,-44 22,-34 L16,-22 Q0,-28 -10,-14 Q-20,2 -6,30 Z", GOLD, INK, LINE),
         path("M18,-34 L40,-48 L34,-24 L46,-12 L14,-20 Z", "#f8d86a", INK, LINE),
         path("M-22,-10 q8,-4 12,4 M-26,6 q8,-4 12,4 M-14,-24 q8,-2 10,6", "none", "#c8922a", 3),
         circle(-14, 14, 22, "#f8d86a", INK, LINE),
         circle(-8, 8, 7, "#ffffff", INK, 3), circle(-6, 9, 3, INK, sw=0),
         path("M-32,18 Q-22,30 -6,28 L-6,22 Q-20,24 -30,14 Z", "#c2413f", INK, 3),
         path("M-26,22 l3,-5 l3,5 M-18,25 l3,-5 l3,5", "none", "#ffffff", 2),
         path("M2,2 l14,-6 l-4,12 Z", "#f8d86a", INK, 3)]
    return group(g, tr(cx, cy, s))


def zabuton(cx, cy, s, on=True):
    col = "#8a4ac0" if on else "#e8e4ee"
    stroke = INK if on else "#b8b0c0"
    g = [path("M-44,-30 Q0,-40 44,-30 Q54,0 44,30 Q0,40 -44,30 Q-54,0 -44,-30 Z", col, stroke, LINE, stroke_dasharray=None if on else "10 6"),
         ]
    if on:
        g.append(path("M-34,-20 Q0,-28 34,-20", "none", light(col, 0.35), 4))
        for x, y in [(-44, -30), (44, -30), (-44, 30), (44, 30)]:
            g.append(circle(x, y, 7, GOLD, INK, 3))
        g.append(circle(0, 0, 6, GOLD, INK, 3))
    return group(g, tr(cx, cy, s))


def gen_icons():
    put("ui/icons/coin", 96, 96, coin(48, 46, 38))
    put("ui/icons/diamond", 96, 96, diamond(48, 50, 1.0))
    put("ui/icons/shachihoko", 96, 96, shachihoko(52, 50, 0.95))
    put("ui/header/cushion_on", 96, 80, zabuton(48, 40, 0.92, True))
    put("ui/header/cushion_off", 96, 80, zabuton(48, 40, 0.92, False))
    put("ui/icons/rice", 96, 96, rice_body(48, 88, 72, 60) + sushi_face(48, 62, 1, 0).replace("", ""))
    put("ui/icons/bell", 96, 96, path("M48,14 Q22,16 22,48 L18,70 L78,70 L74,48 Q74,16 48,14 Z", "#ffffff", INK, LINE) +
        circle(48, 80, 8, "#ffffff", INK, LINE) + circle(48, 12, 5, "#ffffff", INK, 3))
    put("ui/icons/sound_on", 96, 96, path("M18,38 L34,38 L54,20 L54,76 L34,58 L18,58 Z", "#ffffff", INK, LINE) +
        path("M64,34 Q74,48 64,62 M72,24 Q90,48 72,72", "none", INK, 5))
    put("ui/icons/sound_off", 96, 96, path("M18,38 L34,38 L54,20 L54,76 L34,58 L18,58 Z", "#d8d4d0", INK, LINE) +
        line(64, 36, 86, 60, "#e23a3a", 7) + line(86, 36, 64, 60, "#e23a3a", 7))
    put("ui/icons/arrow", 120, 140, path("M40,10 L80,10 L80,70 L108,70 L60,130 L12,70 L40,70 Z", "#f05a4a", INK, LINE) +
        path("M50,20 L50,62", "none", "#ffffff", 5, opacity=0.6))
    put("ui/icons/abj_mark", 120, 120, path("M60,8 L104,24 Q108,76 60,112 Q12,76 16,24 Z", "#3aa06a", INK, LINE) +
        text(60, 62, "正規", 30, "#ffffff") + text(60, 90, "配信", 20, "#ffffff"))
    for i in range(2):   # melting marks beside a sushi
        put(f"ui/icons/derodero{i}", 80, 120, "".join(path(f"M{16 + k * 24},{10 + i * 8} q12,20 0,40 t0,40", "none", "#9a7ad0", 6) for k in range(3)))
    put("ui/icons/kirakira", 120, 120, star(60, 60, 44, 10, 4, "#fff2a8", INK, 3) + star(96, 24, 14, 4, 4, "#ffffff", INK, 2.5) +
        star(22, 98, 12, 3, 4, "#ffffff", INK, 2.5))


# ---- wait slots ---------------------------------------------------------------------------------

def gen_slots():
    n = 6
    for i in range(n):
        # entry 0 = almost finished, entry n-1 = just begun
        frac = 1 - (i + 0.5) / n
        a = -90 + 360 * frac
        x, y = 60 + 44 * math.cos(math.radians(a)), 60 + 44 * math.sin(math.radians(a))
        large = 1 if frac > 0.5 else 0
        arc = f"M60,16 A44,44 0 {large} 1 {f(x)},{f(y)}"
        put(f"ui/slot/gauge{i}", 120, 120, circle(60, 60, 44, "none", "#e8e0d0", 14) + path(arc, "none", "#f4a030", 14) +
            circle(60, 60, 52, "none", INK, 3) + circle(60, 60, 36, "none", INK, 3))
    put("ui/slot/ready", 160, 140, ellipse(80, 112, 70, 18, "#ffffff", INK, LINE) + rice_body(80, 110, 110, 70) +
        group([neta_slab("#e0463e", None)], tr(24, 38, 0.56)) + star(140, 24, 14, 5, 4, "#fff2a8", INK, 2.5))
    put("ui/slot/movie", 140, 120, rect(18, 40, 104, 66, "#4a4a56", rx=8) + path("M18,40 L30,14 L126,28 L122,40 Z", "#ffffff", INK, LINE) +
        path("M50,18 L44,38 M78,22 L72,40 M104,26 L100,40", "none", INK, 5) + poly([(58, 56), (58, 92), (90, 74)], "#ffffff", INK, 3))
    backs = {"back_wait": ("#f6ead2", "#d8c8a8"), "back_answer": ("#ffe08a", "#f4a030"),
             "back_result": ("#ffd0d8", "#f05a7a"), "back_disable": ("#d8d4d0", "#a8a4a0")}
    for name, (fill, edge) in backs.items():
        body = rect(6, 6, 188, 188, fill, rx=28, stroke=INK, sw=LINE) + rect(18, 18, 164, 164, "none", rx=20, stroke=edge, sw=4)
        if name == "back_disable":
            body += path("M78,92 L78,74 Q78,54 100,54 Q122,54 122,74 L122,92", "none", "#8a8680", 10) + rect(68, 90, 64, 54, "#8a8680", rx=8, sw=0)
        if name == "back_answer":
            body += path("M84,150 L70,132 L130,72 L148,90 L88,150 Z", "#ffffff", INK, 3.5) + poly([(70, 132), (62, 158), (88, 150)], "#3a2e2a", sw=0)
        put(f"ui/slot/{name}", 200, 200, body, border=[40, 40, 40, 40])


# ---- frames and buttons (9-slice) ----------------------------------------------------------------

def gen_frames():
    put("ui/shot/text_frame", 120, 120, rect(6, 6, 108, 108, "#ffffff", rx=14, stroke="#f05a4a", sw=5, stroke_dasharray="14 8", fill_opacity=0.35),
        border=[30, 30, 30, 30])
    put("ui/frames/panel", 160, 160, rect(4, 4, 152, 152, "#c8985a", rx=26, stroke=INK, sw=LINE) +
        rect(18, 18, 124, 124, "#fdf6e8", rx=16, stroke=INK, sw=3), border=[44, 44, 44, 44])
    put("ui/frames/dialog", 160, 160, rect(4, 4, 152, 152, "#ffffff", rx=30, stroke=INK, sw=LINE) +
        rect(14, 14, 132, 132, "none", rx=22, stroke="#f4cf4a", sw=5), border=[48, 48, 48, 48])
    put("ui/frames/title_bar", 200, 80, rect(4, 4, 192, 72, "#c2413f", rx=20, stroke=INK, sw=LINE) +
        path("M20,18 L180,18", "none", "#e8706a", 5), border=[40, 30, 40, 30])
    put("ui/frames/noren", 240, 120, path("M4,4 L236,4 L236,112 L180,100 L120,112 L60,100 L4,112 Z", "#2e4a7a", INK, LINE) +
        line(80, 14, 80, 104, "#1e3a6a", 4) + line(160, 14, 160, 104, "#1e3a6a", 4))
    buttons = {"red": "#f05a4a", "blue": "#4a8ae0", "green": "#5ab04a", "yellow": "#f4c23a", "gray": "#b8b4b0"}
    for name, col in buttons.items():
        put(f"ui/buttons/btn_{name}", 160, 96, rect(4, 10, 152, 82, shade(col, 0.35), rx=36, stroke=INK, sw=LINE) +
            rect(4, 4, 152, 78, col, rx=36, stroke=INK, sw=LINE) + path("M30,22 Q80,16 130,22", "none", light(col, 0.5), 6),
            border=[44, 40, 44, 48])
    put("ui/buttons/btn_close", 96, 96, circle(48, 50, 40, "#8a8680", INK, LINE) + circle(48, 46, 40, "#ffffff", INK, LINE) +
        line(32, 30, 64, 62, INK, 8) + line(64, 30, 32, 62, INK, 8))
    put("ui/buttons/btn_back", 96, 96, circle(48, 50, 40, "#8a8680", INK, LINE) + circle(48, 46, 40, "#ffffff", INK, LINE) +
        path("M58,24 L32,46 L58,68", "none", INK, 9))
    put("ui/buttons/tab_on", 180, 90, rect(4, 4, 172, 82, "#fdf6e8", rx=20, stroke=INK, sw=LINE), border=[30, 30, 30, 30])
    put("ui/buttons/tab_off", 180, 90, rect(4, 12, 172, 74, "#d8c8a8", rx=20, stroke=INK, sw=LINE), border=[30, 34, 30, 30])


# ---- shop goods ------------------------------------------------------------------------------------

def gen_shop():
    S = 160
    put("shop/vinegar", S, S, rect(56, 20, 48, 20, "#c2413f", rx=6) + path("M50,40 L110,40 L120,70 L120,146 L40,146 L40,70 Z", "#f4f0e4", INK, LINE) +
        rect(48, 80, 64, 50, "#ffffff", rx=6, stroke=INK, sw=3) + text(80, 118, "酢", 34, "#c2413f"))
    put("shop/bokeneta", S, S, rect(26, 30, 108, 110, "#4a8ae0", rx=10) + rect(36, 30, 98, 100, "#fdf6e8", rx=6, stroke=INK, sw=3) +
        text(86, 78, "ネタ", 28, "#3a2e2a") + star(86, 108, 16, 6, 5, GOLD, INK, 2.5))
    put("shop/storage", S, S, rect(24, 40, 112, 96, "#c8985a", rx=8) + line(24, 88, 136, 88, INK, 4) +
        rect(66, 56, 28, 12, "#8a6a3a", rx=4, stroke=INK, sw=2.5) + rect(66, 104, 28, 12, "#8a6a3a", rx=4, stroke=INK, sw=2.5))
    put("shop/tokujo", S, S, path("M20,150 L30,96 L130,96 L140,150 Z", "#c2413f", INK, LINE) + path("M30,96 Q80,80 130,96", "none", INK, 4) +
        shachihoko(86, 60, 1.2) + star(24, 30, 14, 5, 4, "#fff2a8", INK, 2.5) + star(140, 40, 11, 4, 4, "#fff2a8", INK, 2.5))
    put("shop/shari_line", S, S, "".join(ellipse(40 + i * 40, 110, 30, 10, "#ffffff", INK, 3.5) + rice_body(40 + i * 40, 106, 46, 34) for i in range(3)) +
        path("M14,126 L146,126", "none", "#c8985a", 10))
    for name, label, col in (("free_theme", "お題", "#f4a030"), ("free_bokeneta", "ネタ", "#5ab04a")):
        put(f"shop/{name}", S, S, path("M16,44 L144,44 L144,70 Q132,80 144,90 L144,116 L16,116 L16,90 Q28,80 16,70 Z", col, INK, LINE) +
            line(52, 48, 52, 112, "#ffffff", 3, stroke_dasharray="6 6") + text(98, 92, label, 30, "#ffffff"))
    for i in range(4):
        coins = []
        for k in range(i + 1):
            for j in range(2 + k):
                coins.append(coin(34 + k * 24 + j * 6, 124 - j * 13, 24))
        put(f"shop/coin{i}", S, S, "".join(coins))
    for name, col in (("btn_coin", "#ffe08a"), ("btn_dia", "#bfe6fb"), ("btn_owned", "#e8e4ee"), ("btn_using", "#ffd0d8")):
        body = rect(4, 4, 202, 202, col, rx=26, stroke=INK, sw=LINE) + rect(16, 16, 178, 130, "#ffffff", rx=18, stroke=INK, sw=3)
        if name == "btn_using":
            body += rect(150, 8, 52, 30, "#f05a7a", rx=12, stroke=INK, sw=3) + path("M162,22 l8,8 l16,-14", "none", "#ffffff", 5)
        if name == "btn_owned":
            body += path("M168,20 l8,8 l16,-14", "none", "#5ab04a", 6)
        put(f"shop/{name}", 210, 210, body, border=[44, 44, 44, 70])
    put("shop/btn_wide", 650, 110, rect(4, 4, 642, 102, "#fdf6e8", rx=26, stroke=INK, sw=LINE) +
        rect(14, 14, 82, 82, "#ffffff", rx=16, stroke=INK, sw=3), border=[110, 40, 40, 40])


# ---- studio: plate, cloth bundle, chef, bird, envelope, tubs, rice machine ----------------------------

def plate(cx, cy, w):
    return ellipse(cx, cy + 6, w / 2, w * 0.13, "#c8d8e8", INK, LINE) + ellipse(cx, cy, w / 2, w * 0.13, "#ffffff", INK, LINE) + \
        ellipse(cx, cy, w * 0.34, w * 0.07, "none", "#9ab8d8", 3)


def gen_studio():
    put("studio/plate/plate0", 220, 70, plate(110, 32, 200))
    # cloth bundle: 0 spread open around a sushi ... 7 knotted on top
    for i in range(8):
        t = i / 7
        cloth = "#3e8a5a"
        o = []
        spread = 96 * (1 - t) + 40 * t
        top = 130 - 110 * t
        if i < 4:
            o.append(rice_body(110, 150, 120, 74))
            o.append(group([neta_slab("#e0463e", None)], tr(50, 80, 0.6)))
        body = (f"M{110-spread-10},{170} Q{110-spread},{top+40} {110-24*t},{top} L{110+24*t},{top} "
                f"Q{110+spread},{top+40} {110+spread+10},{170} Q110,{196} {110-spread-10},{170} Z")
        o.insert(0 if i < 4 else 0, path(body, cloth, INK, LINE) if i >= 4 else "")
        if i < 4:   # the cloth still lies under and beside the sushi, its corners rising
            u = i / 3
            cy = 176 - 130 * u
            o.insert(0, path(f"M{4 + 30 * u},176 Q110,198 {216 - 30 * u},176 L{200 - 40 * u},{cy} L{150 - 10 * u},{176 - 20 * u} "
                             f"L{70 + 10 * u},{176 - 20 * u} L{20 + 40 * u},{cy} Z", cloth, INK, LINE))
        for k in range(3):
            o.append(path(f"M{60 + k * 45},{176} q10,-10 20,0 t20,0", "none", "#ffffff", 3, opacity=0.7))
        if i >= 5:
            o.append(path(f"M110,{top+6} Q80,{top-30} 70,{top-10} Q90,{top} 110,{top+10} Q130,{top} 150,{top-10} Q140,{top-30} 110,{top+6} Z",
                          cloth, INK, LINE))
            o.append(circle(110, top + 8, 12, shade(cloth, 0.3), INK, 3.5))
        put(f"studio/furoshiki/f{i}", 220, 200, "".join(o))
    # the chef: 0/1 bob, 2 a proud wink
    for i in range(3):
        up = 0 if i != 1 else -6
        o = [ellipse(120, 316, 90, 12, "#000000", sw=0, opacity=0.12),
             path(f"M40,320 Q40,{200+up} 120,{196+up} Q200,{200+up} 200,320 Z", "#ffffff", INK, LINE),
             path(f"M96,{200+up} L120,{250+up} L144,{200+up}", "none", INK, 3.5),
             rect(60, 270 + up, 120, 14, "#3e4a7a", rx=4, stroke=INK, sw=3),
             circle(120, 130 + up, 66, "#ffdcbc", INK, LINE),
             path(f"M54,{112+up} Q120,{80+up} 186,{112+up} L186,{96+up} Q120,{64+up} 54,{96+up} Z", "#ffffff", INK, LINE),
             path(f"M176,{96+up} l26,-10 l-6,22 Z", "#ffffff", INK, 3.5),
             path(f"M70,{150+up} Q120,{176+up} 170,{150+up}", "none", INK, 0)]
        for x in (96, 144):
            if i == 2 and x == 144:
                o.append(path(f"M{x-10},{128+up} Q{x},{120+up} {x+10},{128+up}", "none", INK, 5))
            else:
                o.append(ellipse(x, 128 + up, 6, 8, INK, sw=0))
            o.append(line(x - 14, 108 + up, x + 12, 110 + up, INK, 6))
        o.append(path(f"M86,{160+up} Q104,{150+up} 120,{160+up} Q136,{150+up} 154,{160+up}", "none", "#4a3a34", 8))
        o.append(path(f"M104,{174+up} Q120,{186+up} 136,{174+up}", "none", INK, 4))
        o.append(ellipse(78, 150 + up, 10, 6, "#f4a0a0", sw=0) + ellipse(162, 150 + up, 10, 6, "#f4a0a0", sw=0))
        put(f"studio/taisho/taisho{i}", 240, 330, "".join(o))
    # the bird "torida": round, yellow, red headband
    def bird(wing_up, beak_open, look=0):
        o = [ellipse(100, 176, 50, 8, "#000000", sw=0, opacity=0.12),
             line(86, 150, 82, 172, "#f49a3a", 6) + line(114, 150, 118, 172, "#f49a3a", 6),
             ellipse(100, 110, 66, 58, "#ffe07a", INK, LINE),
             ellipse(100, 126, 40, 32, "#fff6d0", sw=0)]
        wy = -40 if wing_up else 10
        o.append(path(f"M44,104 Q10,{90+wy} 4,{70+wy} Q30,{80+wy} 50,{90}", "#ffd04a", INK, LINE))
        o.append(path(f"M156,104 Q190,{90+wy} 196,{70+wy} Q170,{80+wy} 150,{90}", "#ffd04a", INK, LINE))
        o.append(path("M44,78 Q100,54 156,78 L154,90 Q100,68 46,90 Z", "#e23a3a", INK, 3.5))
        o.append(path("M152,82 l22,-8 l-4,18 Z", "#e23a3a", INK, 3))
        o.append(ellipse(80 + look, 100, 6, 8, INK, sw=0) + ellipse(120 + look, 100, 6, 8, INK, sw=0))
        o.append(ellipse(66, 116, 9, 5, "#f4a0a0", sw=0) + ellipse(134, 116, 9, 5, "#f4a0a0", sw=0))
        if beak_open:
            o.append(path("M88,112 L112,112 L100,124 Z", "#f49a3a", INK, 3) + path("M88,116 L112,116 L100,136 Z", "#f49a3a", INK, 3))
        else:
            o.append(path("M86,112 L114,112 L100,128 Z", "#f49a3a", INK, 3))
        return "".join(o)
    put("studio/torida/fly0", 200, 190, bird(True, False))
    put("studio/torida/fly1", 200, 190, bird(False, False))
    put("studio/torida/talk0", 200, 190, bird(False, False, 2))
    put("studio/torida/talk1", 200, 190, bird(False, True, 2))
    put("studio/torida/ad0", 240, 240, rect(40, 8, 160, 80, "#4a4a56", rx=12) + rect(52, 18, 136, 58, "#7ad0f0", rx=6, sw=0) +
        poly([(110, 30), (110, 66), (138, 48)], "#ffffff", INK, 3) + group([bird(True, True)], tr(20, 60, 1.0)))
    put("studio/torida/ad1", 240, 240, rect(40, 8, 160, 80, "#4a4a56", rx=12) + rect(52, 18, 136, 58, "#7ad0f0", rx=6, sw=0) +
        poly([(110, 30), (110, 66), (138, 48)], "#ffffff", INK, 3) + group([bird(False, False)], tr(20, 60, 1.0)))
    put("studio/torida/envelope", 160, 120, rect(8, 14, 144, 96, "#fdf6e8", rx=8) + path("M8,22 L80,70 L152,22", "none", INK, LINE) +
        circle(80, 70, 14, "#e23a3a", INK, 3.5) + text(80, 78, "寿", 16, "#ffffff"))
    # tubs: empty, half, full
    for i in range(3):
        o = [path("M20,60 L180,60 L166,150 L34,150 Z", "#d8a060", INK, LINE)]
        for k in range(1, 5):
            x = 20 + k * 32
            o.append(line(x, 62, x - (x - 100) * 0.09, 148, "#b8803a", 3))
        o.append(rect(24, 80, 152, 12, "#8a6a3a", rx=4, stroke=INK, sw=3) + rect(30, 124, 140, 12, "#8a6a3a", rx=4, stroke=INK, sw=3))
        o.append(ellipse(100, 60, 80, 16, "#b8803a", INK, LINE))
        for k in range(i * 2):
            x = 54 + (k % 3) * 46
            y = 54 - (k // 3) * 20
            o.append(group([rice_body(0, 0, 44, 30), neta_slab(["#e0463e", "#f49a6a", "#f6e6a0"][k % 3], None)], None,
                           transform=f"translate({x} {y})") if False else
                     group([rice_body(x, y, 44, 30)]) + group([neta_slab(["#e0463e", "#f49a6a", "#f6e6a0"][k % 3], None)], tr(x - 24, y - 38, 0.24)))
        put(f"studio/oke/oke{i}", 200, 160, "".join(o))
    put("studio/shari/ball", 120, 100, rice_body(60, 94, 96, 70))
    # rice machine: 0 rest, 1 pressing, 2 and 3 release
    for i in range(4):
        press = [0, 26, 8, 0][i]
        o = [rect(30, 60, 180, 190, "#e86a5a", rx=20), rect(50, 90, 140, 90, "#fdf6e8", rx=10, stroke=INK, sw=3.5),
             rect(100, 40 + press, 40, 40, "#c8d4e0", rx=6, stroke=INK, sw=3.5), rect(70, 20 + press, 100, 26, "#9aa4b4", rx=8),
             rect(60, 250, 120, 20, "#4a4a56", rx=6), text(120, 230, "すし", 26, "#ffffff")]
        if i >= 2:
            o.append(rice_body(120, 176 if i == 2 else 290, 60, 44))
        if i == 1:
            o.append(path("M84,130 l10,10 m30,-10 l-10,10 m40,-10 l-10,10", "none", INK, 3))
        put(f"studio/machine/m{i}", 240, 300, "".join(o))
    put("studio/machine/smoke", 120, 100, "".join(circle(x, y, r, "#ffffff", INK, 3.5) for x, y, r in [(40, 60, 26), (70, 44, 30), (92, 66, 22)]) +
        path("M28,70 Q60,92 100,72", "none", "#ffffff", 10))
    put("ui/answer/letter", 200, 140, path("M10,20 L180,10 L190,120 L20,130 Z", "#fdf6e8", INK, LINE) +
        "".join(line(40, 40 + k * 20, 160, 34 + k * 20, "#c8b8a0", 4) for k in range(4)) + circle(170, 110, 16, "#e23a3a", INK, 3))


# ---- results: treasure boxes and falling cushions -----------------------------------------------

def chest(kind, frame):
    body, lid, trim = {"out": ("#c8985a", "#b8844a", "#8a6a3a"), "safe": ("#c2413f", "#a8302e", "#3a2e2a"),
                       "clear": ("#c2413f", "#a8302e", GOLD), "promo": (GOLD, "#e8a82a", "#fff2a8")}[kind]
    big = 1.12 if kind == "promo" else 1.0
    o = []
    opening = [0, 12, 30, 55, 55][frame]
    if frame >= 3:
        glow = "#fff2a8"
        n = 10 if frame == 3 else 12
        for k in range(n):
            a = math.radians(-180 + k * 180 / (n - 1))
            o.append(poly([(120, 120), (120 + 140 * math.cos(a - 0.08), 120 + 140 * math.sin(a - 0.08)),
                           (120 + 140 * math.cos(a + 0.08), 120 + 140 * math.sin(a + 0.08))], glow, sw=0, opacity=0.8))
        o.append(ellipse(120, 124, 70, 20, "#ffffff", sw=0, opacity=0.9))
    o.append(rect(40, 120, 160, 100, body, rx=10))
    o.append(rect(40, 120, 160, 16, trim, sw=3) + rect(108, 120, 24, 100, trim, sw=3))
    if opening:
        o.append(group([path("M40,120 Q40,70 120,70 Q200,70 200,120 Z", lid, INK, LINE), rect(40, 112, 160, 12, trim, sw=3)],
                       f"rotate({-opening} 40 120)"))
    else:
        o.append(path("M40,120 Q40,70 120,70 Q200,70 200,120 Z", lid, INK, LINE) + rect(40, 112, 160, 12, trim, sw=3) +
                 rect(108, 100, 24, 30, trim, rx=4, stroke=INK, sw=3) + circle(120, 114, 5, INK, sw=0))
    if frame == 4:
        o.append(star(60, 60, 18, 5, 4, "#ffffff", INK, 2.5) + star(190, 80, 14, 4, 4, "#ffffff", INK, 2.5))
    elif frame == 3:
        o.append(star(200, 40, 14, 4, 4, "#ffffff", INK, 2.5))
    return group(o, f"translate({120 - 120 * big} {240 - 240 * big}) scale({big})")


def gen_results():
    for kind in ("out", "safe", "clear", "promo"):
        for frame in range(5):
            put(f"result/box/{kind}{frame}", 240, 240, chest(kind, frame))
    poses = [(-18, 0, 1.0, 1.0), (14, -10, 1.0, 1.0), (0, 34, 1.12, 0.7), (0, 20, 0.96, 1.08), (0, 30, 1.04, 0.9), (0, 28, 1.0, 1.0)]
    for i, (rot, dy, sx, sy) in enumerate(poses):
        g = group([zabuton(0, 0, 1.65)], f"translate(110 {84 + dy * 0.6}) rotate({rot}) scale({sx} {sy})")
        lines = ""
        if i < 2:
            lines = "".join(line(50 + k * 60, 10, 50 + k * 60, 36, "#8a8680", 3) for k in range(3))
        put(f"result/zabuton/z{i}", 220, 180, lines + g)


# ---- rooms, launch logo, application icon --------------------------------------------------------

def room(kind):
    W_, H_ = 1080, 1920
    walls = {"studio": ("#f6e2c0", "#c8985a"), "syari": ("#e2f0e0", "#9ac08a"), "shop": ("#fde6d0", "#e0a070"),
             "collection": ("#e6e0f4", "#a89ad0"), "setting": ("#e4ecf4", "#9ab0c8"), "quest": ("#fdf0c8", "#e0b860"),
             "theme": ("#f8e0e8", "#d8a0b8")}
    wall, wood = walls[kind]
    o = [rect(0, 0, W_, H_, wall, sw=0)]
    for x in range(0, W_, 120):
        o.append(line(x, 0, x, 1300, shade(wall, 0.08), 10))
    o.append(rect(0, 0, W_, 90, "#2e4a7a", sw=0) + line(0, 90, W_, 90, INK, 4))
    for k in range(5):
        o.append(path(f"M{k*216},90 L{k*216+216},90 L{k*216+210},300 L{k*216+6},300 Z", "#2e4a7a", INK, LINE))
    o.append(text(540, 230, {"studio": "寿司", "syari": "ネタ帳", "shop": "売店", "collection": "作品", "setting": "設定",
                             "quest": "お題目", "theme": "お題"}[kind], 110, "#ffffff"))
    for x in (120, 960):
        o.append(group([lantern(0, 0)], tr(x, 440, 2.4)))
    # a round window with a view that differs by room
    view = {"studio": "bamboo", "syari": "bamboo", "shop": "sun", "collection": "moon", "setting": "moon",
            "quest": "sun", "theme": "sakura"}[kind]
    sky = {"bamboo": "#d8f0e0", "sun": "#bfe6fb", "moon": "#2a3466", "sakura": "#fde8f0"}[view]
    o.append(circle(540, 680, 200, shade(wood, 0.25), INK, 6) + circle(540, 680, 176, sky, INK, 5))
    o.append('<g clip-path="url(#window)">')
    if view == "bamboo":
        for k, x in enumerate((440, 520, 610, 680)):
            o.append(line(x, 500, x + 6, 860, "#6ab04a", 18) + "".join(line(x - 4, y, x + 10, y, "#3e8a3a", 4) for y in range(540, 860, 80)))
            o.append(path(f"M{x},{560 + k * 40} q40,-30 80,-10", "none", "#5aa03e", 8))
    elif view == "sun":
        o.append(circle(600, 620, 50, "#ffe08a", sw=0) + path("M380,800 Q470,700 560,780 Q640,720 720,800 L720,860 L380,860 Z", "#9ad08a", sw=0))
    elif view == "moon":
        o.append(circle(600, 610, 54, "#fff6c0", sw=0) + "".join(star(x, y, 8, 3, 4, "#ffffff", sw=0) for x, y in ((450, 560), (500, 720), (660, 760), (420, 660))))
    else:
        o.append(path("M380,600 Q500,560 720,640", "none", "#8a5a4a", 10) +
                 "".join(circle(x, y, 16, "#f7b6cc", INK, 2.5) for x, y in ((440, 590), (500, 600), (560, 590), (620, 610), (680, 630), (520, 640))))
    o.append("</g>" + circle(540, 680, 176, "none", INK, 5))
    # menu plaques along the wall
    menu = ["まぐろ", "たまご", "いか", "えび", "さーもん", "うに", "いくら"]
    for k, name in enumerate(menu):
        x = 96 + k * 148
        o.append(line(x + 30, 930, x + 30, 950, INK, 3) + rect(x, 950, 60, 220, "#fdf6e8", rx=4, stroke=INK, sw=4))
        o.append(vertical_text([name], x + 30, 966, 38, 44, "#3a2e2a"))
    o.append(line(40, 930, 1040, 930, "#8a6a3a", 8))
    o.append(rect(0, 1300, W_, 620, wood, sw=0) + line(0, 1300, W_, 1300, INK, 5))
    for y in range(1360, H_, 90):
        o.append(line(0, y, W_, y, shade(wood, 0.15), 4))
    o.append(rect(-10, 1240, W_ + 20, 90, shade(wood, 0.1), rx=10) + line(0, 1262, W_, 1262, light(wood, 0.35), 6))
    return svg_doc(W_, H_, "".join(o), '<clipPath id="window"><circle cx="540" cy="680" r="174"/></clipPath>')


def logo_mark(cx, cy, s):
    """The game's mark: a beaming sushi with a speech balloon."""
    g = [circle(0, 0, 300, "#ffffff", INK, 8), circle(0, 0, 276, "#ffe08a", sw=0),
         group([rice_body(0, 150, 380, 240), sushi_face(0, 64, 3, 0)], "scale(1.0)"),
         group([neta_slab("#e0463e", "#ffffff", 4)], "translate(-190 -160) scale(1.9)"),
         path("M40,-250 L260,-250 Q290,-250 290,-220 L290,-110 Q290,-80 260,-80 L150,-80 L110,-40 L120,-80 L40,-80 Q10,-80 10,-110 L10,-220 Q10,-250 40,-250 Z",
              "#ffffff", INK, 7),
         text(150, -138, "ボケ", 64, "#c2413f")]
    return group(g, tr(cx, cy, s))


def gen_rooms_logo_icon():
    for kind in ("studio", "syari", "shop", "collection", "setting", "quest", "theme"):
        p = os.path.join(ART, "rooms", kind, "bg.svg")
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "w", encoding="utf-8") as fh:
            fh.write(room(kind))
        WRITTEN.append(f"rooms/{kind}/bg")
    put("logo/launch_logo", 800, 800, logo_mark(400, 350, 0.95) +
        text(400, 720, "すしボケ道場", 92, "#3a2e2a") + text(400, 770, "SUSHI BOKE DOJO", 34, "#c2413f"))
    put("app/icon", 512, 512, rect(0, 0, 512, 512, "#c2413f", rx=96, sw=0) + logo_mark(256, 266, 0.72))


def main():
    global ART
    if len(sys.argv) == 3 and sys.argv[1] == "--out":     # write into another tree (used to check the committed files)
        ART = os.path.join(os.path.abspath(sys.argv[2]), "assets", "art")
    gen_sushi_chara()
    gen_toppings()
    gen_costumes()
    gen_icons()
    gen_slots()
    gen_frames()
    gen_shop()
    gen_studio()
    gen_results()
    gen_rooms_logo_icon()
    print(f"{len(WRITTEN)} pictures")


if __name__ == "__main__":
    main()
