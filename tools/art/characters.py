"""Characters composed from parts: species head, hair or hat, eyes and mouth for the expression,
body by outfit, arms by pose, and an optional held prop.

Local frame: feet at (0, 0), head centre at (0, -200), facing the viewer, looking slightly to the
right; the panel flips a character to make it face left.
"""
import re

from svgkit import *

HEAD_Y = -200
HEAD_R = 62


# ---- faces ----------------------------------------------------------------------------------------

def eyes(expr, y=HEAD_Y + 2, dx=24, col=INK, big=False):
    o = []
    lx, rx = -dx + 4, dx + 4
    if expr in ("happy", "laugh"):
        for x in (lx, rx):
            o.append(path(f"M{x-11},{y+3} Q{x},{y-12} {x+11},{y+3}", "none", col, 5))
    elif expr in ("sleepy", "calm"):
        for x in (lx, rx):
            o.append(path(f"M{x-10},{y} Q{x},{y+8} {x+10},{y}", "none", col, 5))
    elif expr in ("shock", "scared"):
        for x in (lx, rx):
            o.append(circle(x, y, 13, "#ffffff", col, 4))
            o.append(circle(x + 1, y + 1, 3.5, col, sw=0))
    elif expr == "love":
        for x in (lx, rx):
            o.append(path(f"M{x},{y+9} C{x-16},{y-3} {x-8},{y-14} {x},{y-5} C{x+8},{y-14} {x+16},{y-3} {x},{y+9} Z",
                          "#e8466a", col, 3))
    elif expr == "smug":
        for x in (lx, rx):
            o.append(circle(x + 2, y + 2, 6, col, sw=0))
            o.append(line(x - 10, y - 3, x + 10, y - 3, col, 5))
    elif expr == "cry":
        for x in (lx, rx):
            o.append(path(f"M{x-10},{y-2} L{x+10},{y+2}", "none", col, 5))
            o.append(path(f"M{x},{y+6} Q{x-4},{y+30} {x},{y+44} Q{x+5},{y+30} {x},{y+6}", "#7cc8f0", "#3a7ab0", 2))
    else:
        r = 9 if big else 7.5
        for x in (lx, rx):
            o.append(ellipse(x, y, r, r + 2, col, sw=0))
            o.append(circle(x + 2, y - 3, 2.2, "#ffffff", sw=0))
    # brows
    by = y - 20
    if expr in ("angry",):
        o.append(line(lx - 12, by - 6, lx + 10, by + 4, col, 5))
        o.append(line(rx + 12, by - 6, rx - 10, by + 4, col, 5))
    elif expr in ("sad", "scared", "worried"):
        o.append(line(lx - 11, by + 3, lx + 9, by - 5, col, 4))
        o.append(line(rx + 11, by + 3, rx - 9, by - 5, col, 4))
    elif expr in ("serious", "smug"):
        o.append(line(lx - 11, by, lx + 10, by, col, 4))
        o.append(line(rx - 10, by, rx + 11, by, col, 4))
    return "".join(o)


def mouth(expr, y=HEAD_Y + 30, x=4, col=INK):
    if expr in ("happy", "laugh"):
        return path(f"M{x-16},{y-4} Q{x},{y-6} {x+16},{y-4} Q{x+14},{y+18} {x},{y+18} Q{x-14},{y+18} {x-16},{y-4} Z",
                    "#c2413f", col, 3.5) + path(f"M{x-8},{y+12} Q{x},{y+6} {x+8},{y+12}", "none", "#f08a8a", 3)
    if expr in ("smile", "love", "calm"):
        return path(f"M{x-11},{y-2} Q{x},{y+10} {x+11},{y-2}", "none", col, 4)
    if expr == "smug":
        return path(f"M{x-10},{y+2} Q{x+4},{y+6} {x+14},{y-6}", "none", col, 4)
    if expr == "angry":
        return rect(x - 14, y - 4, 28, 14, "#ffffff", rx=4, stroke=col, sw=3.5) + line(x - 14, y + 3, x + 14, y + 3, col, 2)
    if expr in ("shock", "scared"):
        return ellipse(x, y + 4, 9, 13, "#c2413f", col, 3.5)
    if expr in ("sad", "worried"):
        return path(f"M{x-11},{y+6} Q{x},{y-4} {x+11},{y+6}", "none", col, 4)
    if expr == "cry":
        return path(f"M{x-14},{y+10} Q{x},{y-10} {x+14},{y+10} Z", "#c2413f", col, 3.5)
    if expr == "sleepy":
        return ellipse(x, y + 2, 5, 6, "#c2413f", col, 3)
    if expr == "serious":
        return line(x - 10, y + 2, x + 10, y + 2, col, 4)
    return path(f"M{x-9},{y} Q{x},{y+7} {x+9},{y}", "none", col, 4)


def cheeks(expr, y=HEAD_Y + 18, dx=36):
    if expr in ("happy", "love", "laugh", "smile"):
        return ellipse(-dx + 4, y, 10, 6, "#f4a0a0", sw=0, opacity=0.8) + ellipse(dx + 4, y, 10, 6, "#f4a0a0", sw=0, opacity=0.8)
    return ""


def face(expr, **kw):
    return cheeks(expr) + eyes(expr, **kw) + mouth(expr)


def marks(expr):
    """Comic marks around the head: sweat, anger vein, shock lines."""
    o = []
    hx, hy = HEAD_R + 4, HEAD_Y - HEAD_R + 6
    if expr in ("shock", "scared", "worried"):
        o.append(path(f"M{hx},{hy+20} Q{hx+12},{hy+40} {hx},{hy+46} Q{hx-12},{hy+40} {hx},{hy+20} Z", "#9ad8f5", "#3a7ab0", 3))
    if expr == "shock":
        for i in range(3):
            o.append(line(-22 + i * 18, HEAD_Y - HEAD_R + 8, -22 + i * 18, HEAD_Y - 20, "#6a6ad0", 3))
    if expr == "angry":
        cx, cy = hx - 4, hy - 4
        for a in (0, 90, 180, 270):
            o.append(path(f"M{cx},{cy} m-4,-12 q4,8 12,4", "none", "#e23a3a", 5,
                          transform=f"rotate({a} {cx} {cy})"))
    if expr == "love":
        o.append(path(f"M{hx},{hy+8} c-10,-12 -22,0 0,14 c22,-14 10,-26 0,-14 z", "#f0607a", INK, 2.5))
    if expr == "sleepy":
        o.append(text(hx + 10, hy, "Z", 26, INK) + text(hx + 30, hy - 24, "z", 20, INK))
    return "".join(o)


# ---- heads ----------------------------------------------------------------------------------------

def head_human(c, expr):
    skin = c.get("skin", "#ffdcbc")
    hair = c.get("hair_col", "#4a3628")
    style = c.get("hair", "short")
    o = []
    back = []
    front = []
    y = HEAD_Y
    r = HEAD_R
    if style == "topknot":          # shaved crown, side hair and a knot on top
        back.append(ellipse(0, y - r + 4, 16, 10, hair, INK, 3.5))
        front.append(path(f"M{-r+2},{y+6} Q{-r-2},{y-30} {-r+22},{y-48} L{-r+26},{y-20} Q{-r+14},{y-6} {-r+10},{y+14} Z", hair, INK, 3.5))
        front.append(path(f"M{r-2},{y+6} Q{r+2},{y-30} {r-22},{y-48} L{r-26},{y-20} Q{r-14},{y-6} {r-10},{y+14} Z", hair, INK, 3.5))
        front.append(path(f"M-8,{y-r+2} Q0,{y-r-26} 22,{y-r-30} Q14,{y-r-10} 8,{y-r+2} Z", hair, INK, 3.5))
        front.append(ellipse(-4, y - r + 16, 26, 9, light(skin, 0.15), sw=0, opacity=0.9))
    elif style == "bob":
        back.append(path(f"M{-r-8},{y+30} Q{-r-14},{y-r-10} 0,{y-r-12} Q{r+14},{y-r-10} {r+8},{y+30} Z", hair, INK, 3.5))
        front.append(path(f"M{-r+2},{y-6} Q{-r+4},{y-r-4} 0,{y-r-6} Q{r-4},{y-r-4} {r-2},{y-6} Q{r-20},{y-30} {-6},{y-30} Q{-r+18},{y-30} {-r+2},{y-6} Z", hair, INK, 3.5))
    elif style == "long":
        back.append(path(f"M{-r-6},{y+90} Q{-r-16},{y-r-10} 0,{y-r-12} Q{r+16},{y-r-10} {r+6},{y+90} Z", hair, INK, 3.5))
        front.append(path(f"M{-r+2},{y+10} Q{-r},{y-r} 0,{y-r-6} Q{r},{y-r} {r-2},{y+10} Q{r-10},{y-28} 12,{y-36} Q-10,{y-22} {-r+2},{y+10} Z", hair, INK, 3.5))
    elif style == "spiky":
        pts = []
        for i in range(9):
            a = math.radians(190 + i * 20)
            rr = r + (20 if i % 2 else 4)
            pts.append((math.cos(a) * rr, y + math.sin(a) * rr))
        front.append(poly(pts + [(r - 4, y - 18), (-r + 4, y - 18)], hair, INK, 3.5))
    elif style == "bun":
        back.append(circle(0, y - r - 14, 24, hair, INK, 3.5))
        front.append(path(f"M{-r+2},{y-4} Q{-r+2},{y-r-4} 0,{y-r-4} Q{r-2},{y-r-4} {r-2},{y-4} Q{r-16},{y-34} 0,{y-36} Q{-r+16},{y-34} {-r+2},{y-4} Z", hair, INK, 3.5))
    elif style == "cap":
        capc = c.get("cap_col", "#3a66c4")
        front.append(path(f"M{-r+2},{y-14} Q{-r+6},{y-r-12} 0,{y-r-12} Q{r-6},{y-r-12} {r-2},{y-14} Z", capc, INK, 3.5))
        front.append(path(f"M{-r+8},{y-14} L{r+34},{y-14} Q{r+30},{y-2} {r-4},{y-4} L{-r+8},{y-8} Z", shade(capc), INK, 3.5))
        front.append(text(0, y - 30, c.get("cap_mark", "K"), 26, "#ffffff"))
    elif style == "short":
        front.append(path(f"M{-r+1},{y-2} Q{-r-2},{y-r-8} 0,{y-r-8} Q{r+2},{y-r-8} {r-1},{y-2} Q{r-8},{y-28} 20,{y-30} Q0,{y-20} -14,{y-32} Q{-r+10},{y-28} {-r+1},{y-2} Z", hair, INK, 3.5))
    # ears
    o += back
    o.append(circle(-r + 2, y + 8, 12, skin, INK, 3.5))
    o.append(circle(r - 2, y + 8, 12, skin, INK, 3.5))
    o.append(circle(0, y, r, skin, INK, LINE))
    o += front
    if c.get("glasses"):
        o.append(circle(-20, y + 2, 16, "#ffffff", INK, 3.5, fill_opacity=0.35))
        o.append(circle(28, y + 2, 16, "#ffffff", INK, 3.5, fill_opacity=0.35))
        o.append(line(-4, y + 2, 12, y + 2, INK, 3))
    if c.get("beard"):
        o.append(path(f"M-30,{y+34} Q4,{y+70} 38,{y+34} Q4,{y+48} -30,{y+34} Z", c.get("hair_col", "#888"), INK, 3))
    o.append(face(expr))
    return "".join(o)


def head_cat(c, expr):
    fur = c.get("fur", "#fff6ea")
    y, r = HEAD_Y, HEAD_R
    o = [poly([(-r + 4, y - 20), (-r + 8, y - r - 30), (-12, y - r + 4)], c.get("ear_l", "#e89a4a"), INK, 3.5),
         poly([(r - 4, y - 20), (r - 8, y - r - 30), (12, y - r + 4)], c.get("ear_r", "#4a3a34"), INK, 3.5),
         poly([(-r + 14, y - 26), (-r + 14, y - r - 12), (-20, y - r + 8)], "#f4b0b0", sw=0),
         ellipse(0, y + 4, r + 6, r - 4, fur, INK, LINE)]
    o.append(path(f"M{-r},{y-10} Q{-r+10},{y-r+6} -14,{y-r+10} Q-8,{y-20} {-r+4},{y+8} Z", c.get("ear_l", "#e89a4a"), sw=0))
    o.append(path(f"M{r},{y-4} Q{r-8},{y-r+8} 18,{y-r+10} Q22,{y-26} {r-2},{y+12} Z", c.get("ear_r", "#4a3a34"), sw=0))
    o.append(ellipse(0, y + 4, r + 6, r - 4, "none", INK, LINE))
    for s in (-1, 1):
        for k in (-1, 1):
            o.append(line(s * 30 + 4, y + 24 + k * 4, s * (r + 18) + 4, y + 20 + k * 10, INK, 2.5))
    o.append(poly([(-2, y + 16), (10, y + 16), (4, y + 22)], "#e87a8a", INK, 2.5))
    hat = c.get("hat")
    if hat == "detective":
        o.append(path(f"M{-r-10},{y-r+18} Q0,{y-r+2} {r+10},{y-r+18} Q{r+10},{y-r+30} 0,{y-r+22} Q{-r-10},{y-r+30} {-r-10},{y-r+18} Z", "#8a6a4a", INK, 3.5))
        o.append(path(f"M{-r+14},{y-r+16} Q{-r+14},{y-r-34} 0,{y-r-36} Q{r-14},{y-r-34} {r-14},{y-r+16} Z", "#a5825a", INK, 3.5))
        o.append(path(f"M{-r+14},{y-r+6} L{r-14},{y-r+6} L{r-14},{y-r+14} L{-r+14},{y-r+14} Z", "#4a3a34", sw=0))
    if expr in ("happy", "smile", "calm", "love"):
        o.append(path(f"M-10,{y+28} Q-3,{y+36} 4,{y+26} Q11,{y+36} 18,{y+28}", "none", INK, 3.5))
        o.append(cheeks(expr))
        o.append(eyes(expr))
    else:
        o.append(cheeks(expr) + eyes(expr) + mouth(expr, y=HEAD_Y + 34))
    return "".join(o)


def head_dog(c, expr):
    fur = c.get("fur", "#d8b48a")
    y, r = HEAD_Y, HEAD_R
    o = [path(f"M{-r+6},{y-40} Q{-r-36},{y-30} {-r-18},{y+20} Q{-r},{y+10} {-r+10},{y-14} Z", shade(fur, 0.4), INK, 3.5),
         path(f"M{r-6},{y-40} Q{r+36},{y-30} {r+18},{y+20} Q{r},{y+10} {r-10},{y-14} Z", shade(fur, 0.4), INK, 3.5),
         path(f"M{-r-8},{y+10} Q{-r-8},{y-r} 0,{y-r} Q{r+8},{y-r} {r+8},{y+10} Q{r+8},{y+r} 0,{y+r} Q{-r-8},{y+r} {-r-8},{y+10} Z", fur, INK, LINE),
         ellipse(4, y + 28, 40, 24, light(fur, 0.5), INK, 3.5),
         ellipse(4, y + 12, 14, 9, INK, sw=0)]
    o.append(eyes(expr, y=HEAD_Y - 12, dx=28))
    o.append(mouth(expr, y=HEAD_Y + 34))
    if c.get("hat") == "police":
        o.append(path(f"M{-r},{y-r+20} L{-r+6},{y-r-18} Q0,{y-r-34} {r-6},{y-r-18} L{r},{y-r+20} Z", "#2e3f7a", INK, 3.5))
        o.append(rect(-r - 4, y - r + 14, 2 * r + 8, 12, "#1e2a55", rx=5, stroke=INK, sw=3))
        o.append(star(0, y - r - 8, 12, 5, 5, "#f4cf4a", INK, 2))
    return "".join(o)


def head_kappa(c, expr):
    skin = c.get("skin", "#8fd06a")
    y, r = HEAD_Y, HEAD_R
    o = [circle(0, y, r, skin, INK, LINE)]
    pts = []
    for i in range(13):
        a = math.radians(180 + i * 15)
        rr = r + (12 if i % 2 else 2)
        pts.append((math.cos(a) * rr * 0.95, y - 20 + math.sin(a) * rr * 0.55))
    o.append(poly(pts, "#3e7a4a", INK, 3.5))
    o.append(ellipse(0, y - r + 16, 34, 12, c.get("dish", "#e8f6ff"), INK, 3.5))
    o.append(ellipse(-8, y - r + 13, 12, 4, "#ffffff", sw=0))
    o.append(eyes(expr, y=HEAD_Y + 2))
    o.append(path(f"M-14,{y+24} Q4,{y+16} 22,{y+24} Q4,{y+44} -14,{y+24} Z", "#f4c23a", INK, 3.5))
    if expr in ("shock", "cry", "laugh", "happy", "angry"):
        o.append(path(f"M-8,{y+30} Q4,{y+40} 16,{y+30}", "none", "#c2413f", 4))
    o.append(cheeks(expr))
    if c.get("cap"):
        o.append(path(f"M{-r+10},{y-r+18} Q0,{y-r-2} {r-10},{y-r+18}", "none", INK, 0))
    return "".join(o)


def head_ghost(c, expr):
    # The body of a ghost is the head; see body_ghost. Here only the face and hair.
    y, r = HEAD_Y, HEAD_R
    o = []
    if c.get("hair") == "long":
        o.append(path(f"M{-r-4},{y+70} Q{-r-12},{y-r-8} 0,{y-r-10} Q{r+12},{y-r-8} {r+4},{y+70} Z", c.get("hair_col", "#2a2a3a"), INK, 3.5))
    o.append(circle(0, y, r, c.get("skin", "#f4f6ff"), INK, LINE))
    if c.get("hair") == "long":
        o.append(path(f"M{-r+2},{y+14} Q{-r},{y-r} 0,{y-r-4} Q{r},{y-r} {r-2},{y+14} Q{r-6},{y-30} 0,{y-34} Q{-r+6},{y-30} {-r+2},{y+14} Z", c.get("hair_col", "#2a2a3a"), INK, 3.5))
    o.append(poly([(-18, y - 30), (22, y - 30), (2, y - 6)], "#ffffff", INK, 3))
    o.append(face(expr))
    return "".join(o)


def head_robot(c, expr):
    metal = c.get("metal", "#9fc0d8")
    y, r = HEAD_Y, HEAD_R
    scr = "#6ef0e8"
    o = [line(0, y - r, 0, y - r - 26, INK, 4), circle(0, y - r - 30, 9, "#f05a4a", INK, 3.5),
         rect(-r - 16, y - 10, 14, 30, shade(metal), rx=4, stroke=INK, sw=3.5),
         rect(r + 2, y - 10, 14, 30, shade(metal), rx=4, stroke=INK, sw=3.5),
         rect(-r, y - r + 6, 2 * r, 2 * r - 10, metal, rx=24, stroke=INK, sw=LINE),
         rect(-r + 12, y - 34, 2 * r - 24, 70, "#2a3448", rx=16, stroke=INK, sw=3.5)]
    ex = {"happy": "^", "laugh": "^", "angry": "angry", "shock": "o", "sad": "sad", "cry": "sad", "love": "love",
          "sleepy": "-", "calm": "-"}.get(expr, "dot")
    for x in (-20, 24):
        if ex == "^":
            o.append(path(f"M{x-10},{y+2} L{x},{y-10} L{x+10},{y+2}", "none", scr, 5))
        elif ex == "o":
            o.append(circle(x, y - 4, 10, "none", scr, 4))
        elif ex == "-":
            o.append(line(x - 10, y - 2, x + 10, y - 2, scr, 5))
        elif ex == "angry":
            o.append(poly([(x - 11, y - 14 if x < 0 else y - 2), (x + 11, y - 2 if x < 0 else y - 14), (x, y + 4)], scr, sw=0))
        elif ex == "sad":
            o.append(poly([(x - 11, y - 4 if x < 0 else y - 14), (x + 11, y - 14 if x < 0 else y - 4), (x, y + 4)], scr, sw=0))
        elif ex == "love":
            o.append(path(f"M{x},{y+6} c-14,-10 -8,-22 0,-12 c8,-10 14,2 0,12 z", "#ff7ab0", sw=0))
        else:
            o.append(rect(x - 6, y - 12, 12, 16, scr, rx=3, sw=0))
    m = {"happy": f"M-10,{y+18} Q4,{y+30} 18,{y+18}", "laugh": f"M-10,{y+18} Q4,{y+30} 18,{y+18}",
         "sad": f"M-8,{y+26} Q4,{y+16} 16,{y+26}", "shock": f"M-2,{y+22} h12", "angry": f"M-10,{y+22} l6,-4 l6,4 l6,-4 l6,4"}
    o.append(path(m.get(expr, f"M-8,{y+22} h24"), "none", scr, 4))
    if expr in ("shock", "scared", "worried"):
        o.append(marks("shock"))
    return "".join(o)


def head_alien(c, expr):
    skin = c.get("skin", "#b48ae6")
    y, r = HEAD_Y, HEAD_R
    o = [path(f"M-24,{y-r+10} Q-40,{y-r-30} -52,{y-r-40}", "none", INK, 9), path(f"M-24,{y-r+10} Q-40,{y-r-30} -52,{y-r-40}", "none", skin, 4),
         path(f"M28,{y-r+10} Q44,{y-r-30} 58,{y-r-40}", "none", INK, 9), path(f"M28,{y-r+10} Q44,{y-r-30} 58,{y-r-40}", "none", skin, 4),
         circle(-52, y - r - 42, 10, "#f4cf4a", INK, 3.5), circle(58, y - r - 42, 10, "#f4cf4a", INK, 3.5),
         ellipse(0, y, r + 8, r, skin, INK, LINE)]
    if c.get("toque"):
        o.append(path(f"M-44,{y-r+14} Q-70,{y-r-40} -30,{y-r-44} Q-10,{y-r-80} 20,{y-r-50} Q60,{y-r-60} 48,{y-r+14} Z", "#ffffff", INK, 3.5))
        o.append(rect(-44, y - r + 4, 92, 18, "#ffffff", rx=6, stroke=INK, sw=3.5))
    o.append(circle(4, y - 26, 11, "#ffffff", INK, 3.5))
    o.append(circle(6, y - 25, 4, INK, sw=0))
    o.append(face(expr))
    return "".join(o)


def head_umbrella(c, expr):
    y = HEAD_Y + 20
    col = c.get("paper", "#e86a5a")
    o = [path(f"M-90,{y+20} Q-80,{y-80} 0,{y-96} Q80,{y-80} 90,{y+20} Q60,{y+6} 45,{y+22} Q22,{y+6} 0,{y+22} Q-22,{y+6} -45,{y+22} Q-60,{y+6} -90,{y+20} Z", col, INK, LINE)]
    for x in (-45, 0, 45):
        o.append(path(f"M{x},{y+20} Q{x*0.6},{y-40} 0,{y-96}", "none", shade(col, 0.35), 3))
    o.append(line(0, y - 96, 0, y - 116, INK, 5))
    ex = expr
    o.append(circle(4, y - 36, 22, "#ffffff", INK, 4))
    if ex in ("happy", "laugh"):
        o.append(path(f"M-8,{y-34} Q4,{y-48} 16,{y-34}", "none", INK, 5))
    elif ex == "sleepy":
        o.append(line(-8, y - 36, 16, y - 36, INK, 5))
    else:
        o.append(circle(8, y - 32, 8 if ex != "shock" else 4, INK, sw=0))
    if ex == "angry":
        o.append(line(-16, y - 68, 22, y - 58, INK, 5))
    o.append(path(f"M-6,{y-2} Q6,{y+4} 18,{y-2} Q16,{y+30} 6,{y+34} Q-2,{y+22} -6,{y-2} Z", "#f27a8a", INK, 3.5))
    return "".join(o)


HEADS = {"human": head_human, "cat": head_cat, "dog": head_dog, "kappa": head_kappa, "ghost": head_ghost,
         "robot": head_robot, "alien": head_alien, "umbrella": head_umbrella}


# ---- bodies and arms ------------------------------------------------------------------------------

def arm(x0, y0, x1, y1, col, hand="#ffdcbc", bend=0):
    mx, my = (x0 + x1) / 2 + bend, (y0 + y1) / 2
    d = f"M{f(float(x0))},{f(float(y0))} Q{f(float(mx))},{f(float(my))} {f(float(x1))},{f(float(y1))}"
    return (path(d, "none", INK, 24) + path(d, "none", col, 16) + circle(x1, y1, 12, hand, INK, 3.5))


POSES = {
    # (left hand, right hand) in the local frame, shoulders at (-40,-120) and (40,-120)
    "down": ((-58, -50), (58, -50)),
    "up": ((-84, -230), (84, -230)),
    "point": ((-58, -50), (120, -150)),
    "hold": ((-30, -88), (34, -88)),
    "hip": ((-46, -76), (46, -76)),
    "wave": ((-58, -50), (86, -226)),
    "think": ((-58, -50), (30, -160)),
    "shrug": ((-96, -130), (96, -130)),
    "fist": ((-58, -50), (70, -196)),
}


def body_clothes(c, pose):
    kind = c.get("outfit", "suit")
    col = c.get("cloth", "#4a6ab0")
    skin = c.get("skin", "#ffdcbc")
    hand = c.get("hand", skin)
    o = []
    legs = c.get("legs", shade(col, 0.35))
    if kind not in ("kimono", "dress", "robe", "apron_long"):
        o.append(rect(-34, -50, 28, 50, legs, rx=8))
        o.append(rect(6, -50, 28, 50, legs, rx=8))
        o.append(ellipse(-22, -2, 22, 9, c.get("shoe", "#4a3a34"), INK, 3.5))
        o.append(ellipse(22, -2, 22, 9, c.get("shoe", "#4a3a34"), INK, 3.5))
    if kind in ("kimono", "robe"):
        o.append(path("M-48,-128 Q-60,-60 -62,0 L62,0 Q60,-60 48,-128 Z", c.get("hakama", shade(col, 0.3)), INK, LINE))
        o.append(line(0, -60, 0, -2, INK, 3))
        o.append(path("M-50,-140 Q-52,-100 -48,-66 L48,-66 Q52,-100 50,-140 Q0,-150 -50,-140 Z", col, INK, LINE))
        o.append(path("M-18,-146 L8,-96 L30,-146", "none", INK, 3.5))
        o.append(path("M-18,-146 L8,-96 L30,-146 Z", "#ffffff", INK, 3.5))
        o.append(rect(-50, -76, 100, 14, c.get("belt", "#f4cf4a"), rx=3, stroke=INK, sw=3))
    elif kind == "dress":
        o.append(path("M-44,-140 Q-64,-60 -70,0 L70,0 Q64,-60 44,-140 Q0,-150 -44,-140 Z", col, INK, LINE))
        o.append(ellipse(-20, -2, 18, 8, INK, sw=0) + ellipse(22, -2, 18, 8, INK, sw=0))
    else:
        o.append(path("M-48,-140 Q-54,-90 -46,-44 L46,-44 Q54,-90 48,-140 Q0,-150 -48,-140 Z", col, INK, LINE))
        if kind == "suit":
            o.append(path("M-18,-144 L0,-110 L18,-144 Z", "#ffffff", INK, 3.5))
            o.append(path("M0,-132 L-8,-118 L0,-78 L8,-118 Z", c.get("tie", "#d84a4a"), INK, 3))
        elif kind == "coat":
            o.append(path("M-20,-144 L-2,-96 L-30,-60", "none", INK, 3.5))
            o.append(path("M20,-144 L2,-96 L30,-60", "none", INK, 3.5))
            o.append(rect(-48, -80, 96, 12, shade(col, 0.25), stroke=INK, sw=3))
        elif kind == "uniform":
            o.append(line(0, -144, 0, -46, INK, 3))
            o.append(text(22, -96, c.get("number", "1"), 30, c.get("num_col", "#d84a4a")))
            o.append(rect(-46, -58, 92, 12, c.get("belt", "#3a66c4"), stroke=INK, sw=3))
        elif kind == "apron":
            o.append(path("M-32,-126 L32,-126 L38,-40 L-38,-40 Z", c.get("apron", "#ffffff"), INK, 3.5))
            o.append(rect(-14, -100, 28, 18, light(col, 0.3), rx=3, stroke=INK, sw=2.5))
        elif kind == "spacesuit":
            o.append(rect(-26, -128, 52, 36, "#cfd8e8", rx=8, stroke=INK, sw=3.5))
            o.append(circle(-12, -110, 6, "#f05a4a", INK, 2.5) + circle(10, -110, 6, "#5ad06a", INK, 2.5))
        elif kind == "tshirt":
            o.append(star(0, -100, 20, 9, 5, c.get("print", "#f4cf4a"), INK, 3))
    (lx, ly), (rx, ry) = POSES[pose]
    cloth_arm = col if kind != "apron" else col
    o.insert(0, arm(-40, -128, lx, ly, cloth_arm, hand))
    o.append(arm(40, -128, rx, ry, cloth_arm, hand))
    return "".join(o), (rx, ry)


def body_ghost(c, pose):
    col = c.get("sheet", "#f4f6ff")
    o = [path("M-56,-150 Q-70,-40 -40,0 Q-20,-24 0,-6 Q20,-30 40,-4 Q70,-60 56,-150 Z", col, INK, LINE)]
    if c.get("outfit") == "kimono":
        o.append(path("M-56,-150 Q-62,-100 -58,-70 L58,-70 Q62,-100 56,-150 Q0,-160 -56,-150 Z", c.get("cloth", "#ffffff"), INK, LINE))
        o.append(path("M-18,-156 L8,-100 L30,-156", "none", INK, 3.5))
    (lx, ly), (rx, ry) = POSES[pose]
    hand = c.get("skin", "#f4f6ff")
    o.insert(0, arm(-44, -130, lx, ly if pose != "down" else -96, c.get("cloth", col), hand))
    o.append(arm(44, -130, rx, ry if pose != "down" else -96, c.get("cloth", col), hand))
    return "".join(o), (rx, ry)


def body_robot(c, pose):
    metal = c.get("metal", "#9fc0d8")
    o = [rect(-34, -44, 24, 44, shade(metal, 0.3), rx=6), rect(10, -44, 24, 44, shade(metal, 0.3), rx=6),
         rect(-52, -146, 104, 104, metal, rx=18, stroke=INK, sw=LINE),
         rect(-30, -122, 60, 40, "#2a3448", rx=8, stroke=INK, sw=3.5),
         circle(-14, -102, 6, "#f4cf4a", sw=0), circle(4, -102, 6, "#5ad06a", sw=0), circle(20, -102, 4, "#f05a4a", sw=0)]
    if c.get("outfit") == "apron":
        o.append(path("M-36,-126 L36,-126 L42,-44 L-42,-44 Z", c.get("apron", "#f4a0b0"), INK, 3.5))
    if c.get("tie"):
        o.append(path("M0,-146 L-8,-132 L0,-96 L8,-132 Z", c["tie"], INK, 3))
    (lx, ly), (rx, ry) = POSES[pose]
    o.insert(0, arm(-46, -126, lx, ly, shade(metal, 0.2), "#c8d4e0"))
    o.append(arm(46, -126, rx, ry, shade(metal, 0.2), "#c8d4e0"))
    return "".join(o), (rx, ry)


def body_tentacles(c, pose):
    skin = c.get("skin", "#b48ae6")
    o = []
    for i, x in enumerate((-44, -16, 14, 42)):
        d = f"M{x},-80 Q{x - 20 + i * 10},-30 {x + (-30 if i < 2 else 30)},-4"
        o.append(path(d, "none", INK, 26) + path(d, "none", skin, 18))
    o.append(path("M-52,-146 Q-62,-90 -50,-60 L50,-60 Q62,-90 52,-146 Q0,-156 -52,-146 Z", c.get("cloth", "#ffffff"), INK, LINE))
    if c.get("outfit") == "apron":
        o.append(path("M-18,-150 L0,-124 L18,-150", "none", INK, 3.5))
        o.append(rect(-22, -112, 44, 30, c.get("apron", "#f4a0b0"), rx=4, stroke=INK, sw=3))
    (lx, ly), (rx, ry) = POSES[pose]
    o.insert(0, arm(-46, -128, lx, ly, skin, skin))
    o.append(arm(46, -128, rx, ry, skin, skin))
    return "".join(o), (rx, ry)


def body_animal(c, pose):
    # cats and dogs stand on two legs in clothes, with paws for hands and a tail
    o = []
    tail = c.get("tail")
    if tail:
        d = "M40,-40 Q100,-50 96,-120"
        o.append(path(d, "none", INK, 22) + path(d, "none", tail, 14))
    cc = dict(c)
    cc["skin"] = c.get("paw", c.get("fur", "#fff6ea"))
    b, hand = body_clothes(cc, pose)
    return "".join(o) + b, hand


def body_umbrella(c, pose):
    o = [line(0, -110, 0, -30, INK, 14), line(0, -110, 0, -30, "#c89a5a", 8),
         path("M-6,-30 L-6,0 Q-30,0 -34,-6 Q-30,-14 -6,-14", "none", INK, 0),
         ellipse(0, -24, 22, 12, "#ffdcbc", INK, 3.5), rect(-8, -28, 16, 28, "#ffdcbc", rx=6, stroke=INK, sw=3.5),
         ellipse(0, -2, 26, 8, "#c89a5a", INK, 3.5)]
    hx, hy = (62, -150) if pose in ("up", "wave", "fist", "point") else (50, -58)
    o.append(arm(4, -86, hx, hy, "#c89a5a", "#ffdcbc", bend=-10))
    return "".join(o), (hx, hy)


BODIES = {"human": body_clothes, "cat": body_animal, "dog": body_animal, "kappa": body_clothes,
          "ghost": body_ghost, "robot": body_robot, "alien": body_tentacles, "umbrella": body_umbrella}


# ---- props held in the right hand ----------------------------------------------------------------

def prop(name, x, y):
    if name == "sword":
        return group([line(0, 0, 150, -120, INK, 12), line(0, 0, 150, -120, "#e8eef6", 6),
                      line(-10, 8, 14, -12, INK, 14), line(-10, 8, 14, -12, "#f4cf4a", 8),
                      line(-34, 28, -8, 6, INK, 12), line(-34, 28, -8, 6, "#6a3a2a", 6)], tr(x, y))
    if name == "papers":
        return group([rect(-30, -50, 64, 80, "#ffffff", rx=3, stroke=INK, sw=3.5, transform="rotate(-8)"),
                      rect(-26, -46, 64, 80, "#ffffff", rx=3, stroke=INK, sw=3.5),
                      line(-14, -30, 26, -30, "#9aa4b4", 3), line(-14, -16, 26, -16, "#9aa4b4", 3),
                      line(-14, -2, 16, -2, "#9aa4b4", 3)], tr(x, y))
    if name == "magnifier":
        return group([line(0, 0, -30, 40, INK, 12), line(0, 0, -30, 40, "#8a5a3a", 6),
                      circle(14, -20, 26, "#c8ecff", INK, 5, fill_opacity=0.7),
                      path("M2,-32 Q10,-40 22,-36", "none", "#ffffff", 4)], tr(x, y))
    if name == "fish":
        return group([path("M-40,0 Q-10,-26 30,0 Q-10,26 -40,0 Z", "#8ab4d8", INK, 3.5),
                      poly([(26, 0), (50, -18), (50, 18)], "#6a94b8", INK, 3.5), circle(-24, -4, 4, INK, sw=0)], tr(x, y))
    if name == "pan":
        return group([line(0, 0, -60, 30, INK, 12), line(0, 0, -60, 30, "#6a3a2a", 6),
                      ellipse(40, -16, 48, 16, "#5a5a66", INK, 4), ellipse(40, -20, 38, 10, "#3a3a44", sw=0),
                      ellipse(44, -28, 16, 10, "#f4cf4a", INK, 3), circle(44, -28, 6, "#f49a3a", sw=0)], tr(x, y))
    if name == "ball":
        return group([circle(0, -10, 18, "#ffffff", INK, 3.5), path("M-10,-24 Q-4,-10 -10,4", "none", "#e23a3a", 2.5),
                      path("M10,-24 Q4,-10 10,4", "none", "#e23a3a", 2.5)], tr(x, y))
    if name == "bat":
        return group([path("M-6,10 L60,-130 Q72,-140 78,-124 L10,18 Z", "#e0b070", INK, 4)], tr(x, y))
    if name == "cucumber":
        return group([path("M-16,20 Q-30,-30 10,-70 Q22,-68 18,-56 Q-10,-20 4,22 Q-4,30 -16,20 Z", "#5ab04a", INK, 3.5),
                      circle(-6, -10, 2.5, "#2e6a2a", sw=0), circle(2, -40, 2.5, "#2e6a2a", sw=0)], tr(x, y))
    if name == "camera":
        return group([rect(-34, -40, 68, 46, "#4a4a56", rx=8, stroke=INK, sw=3.5), circle(0, -17, 15, "#9ad8f5", INK, 3.5),
                      rect(14, -48, 16, 10, "#f05a4a", rx=3, stroke=INK, sw=2.5)], tr(x, y))
    if name == "teacup":
        return group([path("M-20,-30 L20,-30 L14,2 L-14,2 Z", "#f4f0e4", INK, 3.5), ellipse(0, -30, 20, 5, "#7ab04a", INK, 2.5),
                      path("M-6,-42 Q-12,-56 -4,-66", "none", "#c8c8d0", 3)], tr(x, y))
    if name == "phone":
        return group([rect(-16, -52, 32, 56, "#3a3a44", rx=6, stroke=INK, sw=3.5), rect(-11, -46, 22, 40, "#9ad8f5", rx=2, sw=0)], tr(x, y))
    if name == "ladle":
        return group([line(0, 0, 30, -70, INK, 10), line(0, 0, 30, -70, "#c8ccd8", 5),
                      path("M-24,-2 Q0,34 24,-2 Z", "#c8ccd8", INK, 3.5)], tr(x, y))
    if name == "bottle":
        return group([rect(-12, -60, 24, 64, "#5a3a2a", rx=6, stroke=INK, sw=3.5), rect(-6, -76, 12, 18, "#e23a3a", rx=3, stroke=INK, sw=3),
                      rect(-10, -40, 20, 20, "#f4f0e4", rx=2, sw=0)], tr(x, y))
    if name == "remote":
        return group([rect(-12, -50, 24, 56, "#4a4a56", rx=6, stroke=INK, sw=3.5), circle(0, -36, 5, "#f05a4a", sw=0),
                      circle(-4, -20, 3, "#ffffff", sw=0), circle(5, -20, 3, "#ffffff", sw=0)], tr(x, y))
    if name == "flower":
        return group([line(0, 0, 10, -60, "#3e8a3a", 5)] +
                     [circle(10 + 12 * math.cos(a), -64 + 12 * math.sin(a), 9, "#f7a6c4", INK, 2.5) for a in (0, 1.26, 2.5, 3.77, 5.03)] +
                     [circle(10, -64, 7, "#f4cf4a", INK, 2.5)], tr(x, y))
    return ""


def character(look, expr="smile", pose="down", x=0, y=0, s=1.0, flip=False, holding=None):
    """Whole character: look holds species and appearance; expr/pose are the panel's choice."""
    sp = look.get("species", "human")
    body, hand = BODIES[sp](look, pose)
    head = HEADS[sp](look, expr)
    items = [ellipse(0, 4, 70, 12, "#000000", sw=0, opacity=0.12)]
    if sp == "umbrella":
        items += [body, head]
    else:
        items += [body, head]
    items.append(marks(expr) if sp not in ("robot",) else "")
    if holding:
        items.append(prop(holding, hand[0], hand[1]))
    body = "".join(items)
    if flip:    # a mirrored character keeps its lettering readable: mirror each text back about its x
        body = re.sub(r'<text x="([-\d.]+)"', lambda m: f'<text transform="translate({f(2 * float(m.group(1)))} 0) scale(-1 1)" x="{m.group(1)}"', body)
    return group([body], tr(x, y, s, flip))
