"""Small SVG drawing kit shared by the art generators.

Everything is drawn in one flat style: warm dark outlines of one weight, flat fills, a single flat
shadow tone per shape, rounded joints. Coordinates are plain user units (pixels of the source).
"""
import math

INK = "#3a2e2a"          # outline colour of everything
LINE = 4                 # outline weight at scale 1
FONT = "Noto Sans CJK JP"


def f(v):
    """Short number formatting for the SVG text."""
    if isinstance(v, float):
        s = f"{v:.1f}"
        return s[:-2] if s.endswith(".0") else s
    return str(v)


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        k = k.rstrip("_").replace("_", "-")
        out.append(f'{k}="{f(v)}"')
    return " ".join(out)


def circle(cx, cy, r, fill, stroke=INK, sw=LINE, **kw):
    return f'<circle {attrs(cx=cx, cy=cy, r=r, fill=fill, stroke=stroke if sw else None, stroke_width=sw or None, **kw)}/>'


def ellipse(cx, cy, rx, ry, fill, stroke=INK, sw=LINE, **kw):
    return f'<ellipse {attrs(cx=cx, cy=cy, rx=rx, ry=ry, fill=fill, stroke=stroke if sw else None, stroke_width=sw or None, **kw)}/>'


def rect(x, y, w, h, fill, rx=0, stroke=INK, sw=LINE, **kw):
    return f'<rect {attrs(x=x, y=y, width=w, height=h, rx=rx or None, fill=fill, stroke=stroke if sw else None, stroke_width=sw or None, **kw)}/>'


def path(d, fill, stroke=INK, sw=LINE, **kw):
    return f'<path {attrs(d=d, fill=fill, stroke=stroke if sw else None, stroke_width=sw or None, stroke_linejoin="round", stroke_linecap="round", **kw)}/>'


def line(x1, y1, x2, y2, stroke=INK, sw=LINE, **kw):
    return f'<line {attrs(x1=x1, y1=y1, x2=x2, y2=y2, stroke=stroke, stroke_width=sw, stroke_linecap="round", **kw)}/>'


def poly(points, fill, stroke=INK, sw=LINE, **kw):
    pts = " ".join(f"{f(x)},{f(y)}" for x, y in points)
    return f'<polygon {attrs(points=pts, fill=fill, stroke=stroke if sw else None, stroke_width=sw or None, stroke_linejoin="round", **kw)}/>'


def group(items, transform=None, **kw):
    body = "".join(items)
    a = attrs(transform=transform, **kw)
    return f"<g {a}>{body}</g>" if a else f"<g>{body}</g>"


def tr(x, y, s=1.0, flip=False):
    sx = -s if flip else s
    return f"translate({f(float(x))} {f(float(y))}) scale({f(float(sx))} {f(float(s))})"


def text(x, y, s, size, fill=INK, weight="bold", anchor="middle", **kw):
    s = s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    return (f'<text {attrs(x=x, y=y, font_family=FONT, font_size=size, font_weight=weight, fill=fill, text_anchor=anchor, **kw)}>'
            f"{s}</text>")


def star(cx, cy, r_out, r_in, n, fill, stroke=INK, sw=LINE, rot=-90):
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return poly(pts, fill, stroke, sw)


def rounded_poly_path(points):
    return "M" + " L".join(f"{f(x)},{f(y)}" for x, y in points) + " Z"


def svg_doc(w, h, body, extra_defs=""):
    defs = f"<defs>{extra_defs}</defs>" if extra_defs else ""
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
            f"{defs}{body}</svg>\n")


# ---- vertical Japanese text ---------------------------------------------------------------------

SMALL_KANA = set("ぁぃぅぇぉァィゥェォっッゃょゅャュョ")
TURNED = set("ー〜…―~")
PUNCT = set("、。")


def vertical_columns(line_text, per_col):
    """Breaks a line into columns of at most per_col characters; '/' forces a break."""
    cols = []
    for part in line_text.split("/"):
        while part:
            cols.append(part[:per_col])
            part = part[per_col:]
    return cols


def vertical_text(cols, right_x, top_y, size, pitch, fill=INK):
    """Columns from top to bottom, the first column rightmost. right_x is the centre of the first column."""
    out = []
    for ci, col in enumerate(cols):
        cx = right_x - ci * pitch
        for ri, ch in enumerate(col):
            cell_top = top_y + ri * size * 1.02
            base = cell_top + size * 0.88
            if ch in PUNCT:
                out.append(text(cx + size * 0.62, base - size * 0.55, ch, size, fill))
            elif ch in TURNED:
                cy = cell_top + size * 0.5
                out.append(text(cx, base, ch, size, fill,
                                transform=f"rotate(90 {f(float(cx))} {f(float(cy))})"))
            elif ch in SMALL_KANA:
                out.append(text(cx + size * 0.1, base - size * 0.1, ch, size, fill))
            else:
                out.append(text(cx, base, ch, size, fill))
    return "".join(out)


def mix(c1, c2, t):
    a = [int(c1[i:i + 2], 16) for i in (1, 3, 5)]
    b = [int(c2[i:i + 2], 16) for i in (1, 3, 5)]
    return "#" + "".join(f"{round(x + (y - x) * t):02x}" for x, y in zip(a, b))


def shade(c, t=0.18):
    return mix(c, "#3a2e6a", t)


def light(c, t=0.35):
    return mix(c, "#ffffff", t)
