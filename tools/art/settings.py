"""Backgrounds (settings) of the comic titles, drawn to fill a panel of W x H."""
from svgkit import *

W, H = 540, 720


def floor_wall(wall, floor, horizon=470):
    return rect(0, 0, W, horizon, wall, sw=0) + rect(0, horizon, W, H - horizon, floor, sw=0) + \
        line(0, horizon, W, horizon, INK, 3)


def window(x, y, w, h, sky, inner=""):
    return (rect(x - 8, y - 8, w + 16, h + 16, "#fdfaf2", rx=6) + rect(x, y, w, h, sky, sw=3) + inner +
            line(x + w / 2, y, x + w / 2, y + h, INK, 3) + line(x, y + h / 2, x + w, y + h / 2, INK, 3))


def skyline(x, y, w, h, col, seed=0):
    o = []
    bx = x
    i = seed
    while bx < x + w:
        bw = 24 + (i * 37) % 30
        bh = 30 + (i * 53) % (h - 20)
        o.append(rect(bx, y + h - bh, bw, bh, col, sw=0))
        for wy in range(int(y + h - bh + 8), int(y + h - 6), 14):
            o.append(rect(bx + 6, wy, 6, 6, "#fff2a8", sw=0, opacity=0.8))
        bx += bw + 4
        i += 1
    return "".join(o)


def desk(x, y, w=220, col="#c89a6a", monitor=True, night=False):
    o = [rect(x, y, w, 26, col, rx=4), rect(x + 14, y + 26, 16, 120, shade(col, 0.3)), rect(x + w - 30, y + 26, 16, 120, shade(col, 0.3))]
    if monitor:
        scr = "#9ad8f5" if not night else "#b8f0ff"
        o.insert(0, rect(x + w / 2 - 14, y - 24, 28, 26, "#5a5a66", sw=3))
        o.insert(0, rect(x + w / 2 - 60, y - 104, 120, 82, "#4a4a56", rx=8))
        o.insert(1, rect(x + w / 2 - 50, y - 94, 100, 62, scr, rx=4, sw=0))
    return "".join(o)


def plant(x, y):
    return (path(f"M{x},{y-40} Q{x-40},{y-90} {x-20},{y-130} Q{x},{y-90} {x},{y-40} Z", "#6ab04a") +
            path(f"M{x},{y-40} Q{x+40},{y-100} {x+26},{y-140} Q{x+4},{y-100} {x},{y-40} Z", "#5aa03e") +
            path(f"M{x-24},{y-46} L{x+24},{y-46} L{x+16},{y} L{x-16},{y} Z", "#e0895a"))


def lantern(x, y, lit=True):
    return (line(x, y - 40, x, y - 70, INK, 3) + ellipse(x, y, 30, 40, "#ffe08a" if lit else "#f0e0c0") +
            rect(x - 20, y - 44, 40, 10, INK, rx=3, sw=0) + rect(x - 20, y + 34, 40, 10, INK, rx=3, sw=0) +
            line(x - 26, y - 10, x + 26, y - 10, "#e0a040", 2) + line(x - 26, y + 12, x + 26, y + 12, "#e0a040", 2))


def bg_office(night=False):
    wall = "#f6ead2" if not night else "#3b4270"
    floor = "#c9d2dc" if not night else "#2a2f52"
    sky = "#bfe6fb" if not night else "#1b2046"
    city = "#9bb6cc" if not night else "#46508a"
    o = [floor_wall(wall, floor),
         window(40, 60, 200, 150, sky, skyline(40, 120, 200, 90, city)),
         window(300, 60, 200, 150, sky, skyline(300, 120, 200, 90, city, 3))]
    if night:
        o.append(circle(460, 100, 22, "#fff6c0", sw=0))
    o.append(rect(230, 250, 80, 100, "#fdfaf2", rx=4))
    o.append(text(270, 312, "必勝", 28, "#c2413f"))
    o.append(circle(270, 130, 24, "#ffffff", INK, 3.5) + line(270, 130, 270, 114, INK, 3) + line(270, 130, 282, 136, INK, 3))
    o.append(rect(0, 0, W, 18, "#e8dcc4" if not night else "#2a2f52", sw=0) + line(0, 18, W, 18, INK, 2))
    for x in (90, 270, 450):
        o.append(rect(x - 50, 18, 100, 10, "#fff6c0" if not night else "#8a90b0", rx=4, sw=2))
    o.append(desk(20, 500, 240, night=night))
    o.append(desk(300, 500, 240, night=night))
    o.append(plant(500, 470))
    o.append(path("M44,500 L48,474 L70,474 L74,500 Z", "#ffffff", INK, 3) + path("M72,480 q10,2 4,14", "none", INK, 3))
    o.append(rect(440, 488, 60, 12, "#ffffff", sw=2.5) + rect(444, 478, 56, 12, "#ffffff", sw=2.5))
    if night:
        o.append(lantern(270, 420))
        o.append(rect(0, 0, W, H, "#0a0a30", sw=0, opacity=0.18))
    return "".join(o)


def bg_agency():
    o = [floor_wall("#e8dcc4", "#a8805a", 480)]
    o.append(rect(40, 50, 210, 190, "#5a7aa0", sw=3))
    for i in range(9):
        o.append(rect(40, 56 + i * 20, 210, 10, "#e8f0f6", sw=0))
    o.append(rect(32, 42, 226, 206, "none", rx=4))
    o.append(rect(330, 40, 170, 300, "#8a5a3a", rx=4))
    for r in range(3):
        for b in range(6):
            o.append(rect(344 + b * 24, 60 + r * 94, 20, 74, ["#d84a4a", "#4a6ab0", "#6ab04a", "#f4cf4a", "#9a6ac0", "#e0895a"][(b + r) % 6], rx=2, sw=2.5))
        o.append(line(336, 140 + r * 94, 494, 140 + r * 94, INK, 4))
    o.append(rect(10, 520, 300, 30, "#7a4a2a", rx=4))
    o.append(rect(30, 550, 20, 170, "#5a3a22") + rect(270, 550, 20, 170, "#5a3a22"))
    o.append(ellipse(400, 640, 150, 40, "#b84a4a", INK, 3) + ellipse(400, 640, 120, 28, "none", "#f4cf4a", 3))
    o.append(line(270, 0, 270, 40, INK, 3) + path("M240,40 L300,40 L290,62 L250,62 Z", "#4a6a4a", INK, 3))
    o.append(text(140, 300, "探偵", 40, "#7a4a2a"))
    o.append(text(140, 340, "ミケ事務所", 22, "#7a4a2a"))
    return "".join(o)


def bg_street_night():
    o = [rect(0, 0, W, H, "#26305a", sw=0)]
    for i, (x, y) in enumerate([(60, 60), (200, 40), (420, 80), (320, 130), (120, 170), (480, 200)]):
        o.append(star(x, y, 7, 3, 4, "#fff6c0", sw=0))
    o.append(circle(440, 90, 36, "#fff2b0", sw=0) + circle(452, 80, 30, "#26305a", sw=0))
    o.append(rect(0, 250, 260, 260, "#8a5a4a") + rect(20, 290, 220, 60, "#f4e0b0"))
    o.append(text(130, 334, "魚よし", 34, "#c2413f"))
    o.append(path("M0,250 L20,210 L240,210 L260,250 Z", "#e06a5a"))
    for i in range(6):
        o.append(path(f"M{20+i*40},250 q20,30 40,0", "#f4f0e4", INK, 3))
    o.append(rect(300, 230, 240, 280, "#5a6a8a") + rect(330, 270, 60, 80, "#ffe08a", sw=3) + rect(430, 270, 60, 80, "#ffe08a", sw=3))
    o.append(rect(0, 510, W, H - 510, "#4a4a5e", sw=0) + line(0, 510, W, 510, INK, 3))
    o.append(line(290, 520, 290, 140, INK, 12) + line(290, 520, 290, 140, "#6a6a7a", 6) + ellipse(290, 134, 26, 16, "#ffe08a"))
    o.append(path("M290,150 L200,520 L380,520 Z", "#fff2a8", sw=0, opacity=0.18))
    return "".join(o)


def bg_space_studio():
    o = [rect(0, 0, W, H, "#2a2450", sw=0)]
    for cx, cy, r in [(130, 150, 90), (410, 150, 90)]:
        o.append(circle(cx, cy, r + 12, "#9aa4c4") + circle(cx, cy, r, "#0e1030", sw=3))
        for k in range(7):
            o.append(star(cx - 60 + (k * 41) % 120, cy - 60 + (k * 67) % 120, 5, 2, 4, "#ffffff", sw=0))
    o.append(circle(420, 190, 34, "#f4a060") + ellipse(420, 190, 56, 12, "none", "#f4d080", 5))
    o.append(circle(90, 110, 20, "#7ad0f0") + path("M76,104 q10,-8 24,4", "none", "#5ab04a", 6))
    o.append(rect(200, 40, 140, 50, "#f05a7a", rx=25) + text(270, 76, "ON AIR", 26, "#ffffff"))
    for x in (230, 310):
        o.append(path(f"M{x},110 L{x - 50},470 L{x + 50},470 Z", "#fff2a8", sw=0, opacity=0.12) + rect(x - 14, 96, 28, 20, "#4a4a56", rx=4, stroke=INK, sw=3))
    o.append(rect(0, 470, W, H - 470, "#6a7090", sw=0) + line(0, 470, W, 470, INK, 3))
    o.append(rect(20, 520, 500, 40, "#e8eef6", rx=6) + rect(40, 560, 460, 160, "#b8c0d8"))
    o.append(circle(140, 540, 14, "#4a4a56") + circle(220, 540, 14, "#4a4a56"))
    for k in range(4):
        o.append(rect(70 + k * 110, 590, 90, 60, "#9aa4c4", rx=6))
    return "".join(o)


def bg_field():
    o = [rect(0, 0, W, 360, "#a8dcf6", sw=0)]
    o.append(ellipse(120, 90, 70, 26, "#ffffff", sw=0) + ellipse(160, 74, 50, 26, "#ffffff", sw=0))
    o.append(ellipse(420, 140, 60, 20, "#ffffff", sw=0))
    o.append(rect(200, 150, 140, 90, "#2e4a3a", rx=4) + rect(208, 158, 124, 20, "#1e3a2a", sw=0) +
             text(236, 172, "かっぱ", 14, "#ffffff") + text(306, 172, "0", 16, "#f4cf4a") +
             rect(208, 184, 124, 20, "#1e3a2a", sw=0) + text(236, 198, "相手", 14, "#ffffff") + text(306, 198, "0", 16, "#f4cf4a") +
             line(220, 240, 220, 250, INK, 6) + line(320, 240, 320, 250, INK, 6))
    o.append(rect(0, 240, W, 60, "#6a9a5a", sw=0))
    for i in range(0, W, 30):
        o.append(line(i, 240, i, 300, "#4a6a3a", 2))
    o.append(line(0, 240, W, 240, "#4a6a3a", 4))
    o.append(rect(0, 300, W, 60, "#7ac0e0", sw=0))
    for i in range(5):
        o.append(path(f"M{i*120},330 q30,-10 60,0 t60,0", "none", "#ffffff", 3))
    o.append(rect(0, 360, W, H - 360, "#7ac05a", sw=0) + line(0, 360, W, 360, INK, 3))
    o.append(path("M270,430 L520,560 L270,700 L20,560 Z", "#d8a470", INK, 3))
    o.append(path("M270,470 L440,560 L270,650 L100,560 Z", "#7ac05a", sw=0))
    o.append(rect(258, 548, 24, 24, "#ffffff", sw=3))
    return "".join(o)


def bg_dugout():
    o = [rect(0, 0, W, H, "#8a9aa8", sw=0), rect(0, 0, W, 120, "#5a6470", sw=0), line(0, 120, W, 120, INK, 4)]
    o.append(rect(40, 150, 460, 90, "#a8dcf6", sw=3))
    o.append(rect(40, 210, 460, 30, "#7ac05a", sw=0))
    for i in range(6):
        o.append(line(40 + i * 92, 150, 40 + i * 92, 240, INK, 3))
    o.append(rect(0, 480, W, H - 480, "#6a6a72", sw=0) + line(0, 480, W, 480, INK, 3))
    o.append(rect(20, 430, 500, 30, "#c8985a", rx=4) + rect(40, 460, 20, 60, "#8a6a3a") + rect(480, 460, 20, 60, "#8a6a3a"))
    o.append(rect(300, 260, 180, 120, "#2e3f5a", rx=6) + text(390, 310, "必勝", 34, "#ffffff") + text(390, 356, "かっぱ高", 24, "#f4cf4a"))
    return "".join(o)


def bg_apartment(night=False):
    wall = "#e8d8b0" if not night else "#6a5a8a"
    o = [rect(0, 0, W, 480, wall, sw=0)]
    o.append(path("M380,0 L390,60 L370,100 L395,160", "none", shade(wall, 0.45), 4))
    o.append(rect(40, 60, 220, 260, "#f8f0dc" if not night else "#cfc4e8"))
    for i in range(1, 4):
        o.append(line(40 + i * 55, 60, 40 + i * 55, 320, INK, 3))
    for j in range(1, 5):
        o.append(line(40, 60 + j * 52, 260, 60 + j * 52, INK, 3))
    o.append(rect(150, 178, 30, 20, "#ffffff", sw=2.5))  # a torn-and-patched square
    o.append(line(0, 30, W, 30, "#8a6a3a", 10))
    o.append(line(420, 0, 420, 150, INK, 3) + path("M404,150 Q420,186 436,150 Z", "#fff6c0" if not night else "#ffe08a"))
    o.append(rect(0, 480, W, H - 480, "#c8c07a" if not night else "#8a8a5a", sw=0) + line(0, 480, W, 480, INK, 3))
    for i in range(0, W, 135):
        o.append(line(i, 480, i - 60, H, INK, 2.5))
    o.append(line(-40, 600, W, 600, INK, 2.5))
    o.append(ellipse(300, 590, 150, 30, "#9a6a3a") + rect(170, 590, 20, 60, "#7a4a2a") + rect(410, 590, 20, 60, "#7a4a2a"))
    if night:
        o.append(rect(0, 0, W, H, "#201040", sw=0, opacity=0.2))
        o.append(ellipse(90, 380, 18, 26, "#8ad8ff", sw=0, opacity=0.7) + ellipse(480, 260, 14, 20, "#8ad8ff", sw=0, opacity=0.7))
    return "".join(o)


def bg_living():
    o = [rect(0, 0, W, 470, "#fbe6d6", sw=0)]
    for i in range(0, W, 60):
        o.append(line(i, 0, i, 470, "#f4d4c0", 8))
    o.append(window(320, 60, 170, 150, "#bfe6fb", circle(360, 100, 18, "#ffe08a", sw=0)))
    o.append(rect(40, 180, 190, 130, "#3a3a44", rx=10) + rect(52, 192, 166, 100, "#7ad0f0", rx=4, sw=0))
    o.append(path("M60,240 q30,-40 60,0 t60,0", "none", "#ffffff", 4))
    o.append(rect(80, 310, 110, 24, "#8a5a3a", rx=4))
    o.append(rect(0, 470, W, H - 470, "#d8b080", sw=0) + line(0, 470, W, 470, INK, 3))
    o.append(rect(300, 380, 230, 110, "#e06a5a", rx=24) + rect(290, 440, 250, 70, "#c85a4a", rx=20))
    o.append(line(470, 250, 470, 380, INK, 4) + path("M440,250 L500,250 L486,200 L454,200 Z", "#f4cf4a"))
    o.append(rect(240, 90, 60, 50, "#fdfaf2", rx=3, stroke=INK, sw=3) + circle(258, 112, 8, "#9fc0d8", INK, 2) + circle(282, 116, 7, "#ffdcbc", INK, 2))
    o.append(plant(260, 470))
    return "".join(o)


def bg_meeting(night=False):
    wall = "#e8ecf0" if not night else "#343a66"
    o = [floor_wall(wall, "#b8a8c8" if not night else "#2a2a4a", 500)]
    o.append(rect(60, 60, 420, 250, "#ffffff", rx=6))
    o.append(path("M90,270 L170,210 L240,240 L320,140 L400,170 L450,90", "none", "#e23a3a", 6))
    o.append(poly([(450, 90), (430, 92), (444, 108)], "#e23a3a", sw=0))
    for k, x in enumerate((100, 160, 220)):
        o.append(rect(x, 280 - 30 * (k + 1), 40, 30 * (k + 1), ["#4a8ae0", "#5ab04a", "#f4c23a"][k], sw=2.5))
    o.append(text(340, 270, "売上", 30, "#3a2e2a"))
    o.append(rect(0, 560, W, 40, "#8a5a3a", rx=4) + rect(30, 600, 480, 120, "#6a4a2a"))
    for x in (60, 470):
        o.append(rect(x - 30, 520, 60, 30, "#3a3a4a", rx=8))
    if night:
        o.append(rect(0, 0, W, H, "#0a0a30", sw=0, opacity=0.2))
    return "".join(o)


def bg_galley():
    o = [rect(0, 0, W, H, "#3a3470", sw=0)]
    o.append(rect(30, 60, 480, 300, "#9aa4c4", rx=40) + rect(50, 80, 440, 260, "#0e1030", rx=30, sw=3))
    o.append(circle(380, 300, 120, "#4a8ae0", INK, 3) + path("M300,260 q40,-40 80,-10 q30,30 70,0 q-10,60 -60,60 q-60,0 -90,-50 Z", "#5ab04a", sw=0))
    for k in range(9):
        o.append(star(70 + (k * 53) % 300, 100 + (k * 37) % 180, 5, 2, 4, "#ffffff", sw=0))
    o.append(rect(0, 480, W, H - 480, "#6a7090", sw=0) + line(0, 480, W, 480, INK, 3))
    o.append(rect(20, 500, 500, 50, "#e8eef6", rx=8) + rect(40, 550, 460, 170, "#b8c0d8"))
    o.append(circle(420, 500, 30, "#5a5a66", INK, 3) + ellipse(420, 470, 34, 10, "#c8ccd8", INK, 3))
    return "".join(o)


def bg_kitchen():
    o = [floor_wall("#e0f0e8", "#e8d8b8", 480)]
    for y in range(0, 480, 40):
        o.append(line(0, y, W, y, "#c8e0d0", 2))
    o.append(rect(380, 80, 130, 400, "#f4f4f8", rx=14) + line(380, 230, 510, 230, INK, 3) + rect(392, 150, 10, 50, "#a8b0c0", rx=4, sw=0) +
             rect(392, 260, 10, 60, "#a8b0c0", rx=4, sw=0))
    o.append(rect(30, 330, 300, 150, "#f4a060") + rect(30, 320, 300, 20, "#ffffff", rx=4))
    o.append(ellipse(110, 316, 44, 10, "#4a4a56", INK, 3) + rect(70, 280, 80, 36, "#c8ccd8", rx=8, stroke=INK, sw=3))
    o.append(rect(60, 80, 200, 120, "#bfe6fb", sw=3) + line(160, 80, 160, 200, INK, 3))
    o.append(rect(120, 560, 300, 24, "#c8985a", rx=6) + rect(140, 584, 20, 140, "#8a6a3a") + rect(380, 584, 20, 140, "#8a6a3a"))
    return "".join(o)


SETTINGS = {"office": bg_office, "office_night": lambda: bg_office(True), "agency": bg_agency,
            "street": bg_street_night, "studio": bg_space_studio, "field": bg_field, "dugout": bg_dugout,
            "apartment": bg_apartment, "apartment_night": lambda: bg_apartment(True), "living": bg_living,
            "meeting": bg_meeting, "meeting_night": lambda: bg_meeting(True), "galley": bg_galley, "kitchen": bg_kitchen}


# ---- effects ---------------------------------------------------------------------------------------

DARK = {"studio", "street", "office_night", "apartment_night", "galley", "meeting_night"}


def fx(kind, cx=270, cy=480, dark=False):
    o = []
    ink = "#ffffff" if dark else INK
    if kind == "speed":        # concentration lines toward the subject
        for i in range(40):
            a = math.radians(i * 9 + (i * 7) % 5)
            r0, r1 = 210 + (i * 31) % 60, 520
            o.append(line(cx + r0 * math.cos(a), cy + r0 * math.sin(a), cx + r1 * math.cos(a), cy + r1 * math.sin(a),
                          ink, 2 + i % 3, opacity=0.55))
    elif kind == "flash":      # sunburst for a proud moment
        for i in range(18):
            a0, a1 = math.radians(i * 20), math.radians(i * 20 + 9)
            o.append(poly([(cx, cy), (cx + 700 * math.cos(a0), cy + 700 * math.sin(a0)), (cx + 700 * math.cos(a1), cy + 700 * math.sin(a1))],
                          "#fff2a8", sw=0, opacity=0.7))
    elif kind == "gloom":      # vertical lines of despair
        for i in range(26):
            x = 10 + i * 21
            o.append(line(x, 0, x, 200 + (i * 47) % 160, "#3a3a6a", 3, opacity=0.45))
        o.append(rect(0, 0, W, H, "#30305a", sw=0, opacity=0.18))
    elif kind == "sparkle":
        for i, (x, y) in enumerate([(60, 420), (480, 380), (120, 620), (440, 640), (500, 500)]):
            o.append(star(x, y, 16 - i % 2 * 4, 5, 4, "#fff2a8", INK, 2.5))
    elif kind == "hearts":
        for x, y in [(70, 430), (470, 400), (110, 600)]:
            o.append(path(f"M{x},{y+14} c-20,-16 -12,-34 0,-20 c12,-14 20,4 0,20 z", "#f7a6c4", INK, 2.5))
    elif kind == "float":      # drifting bits for the space kitchen
        for x, y, c in [(80, 430, "#f4cf4a"), (470, 460, "#e23a3a"), (420, 640, "#5ab04a"), (60, 650, "#f49a3a")]:
            o.append(circle(x, y, 14, c, INK, 3) + path(f"M{x-26},{y+10} q-8,-10 -16,0", "none", "#ffffff", 3))
    return "".join(o)
