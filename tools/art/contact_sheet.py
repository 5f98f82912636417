#!/usr/bin/env python3
"""Contact sheet of the shot catalogue, and its consistency check.

    contact_sheet.py [--out DIR] [--boke] [--check]

Renders every shot of assets/data/shots.json with its caption box (red) and extra boxes (blue)
outlined and labelled, sixteen panels a page, into DIR/page-NN.png (default build/contact).
--boke draws the boxes as the game does in caption mode (white, with a sample caption) instead.
--check also renders each panel on its own and verifies that every box lies inside its panel and
covers the text of a balloon drawn there (tools/art/panel_layout.json); exits 1 on any fault.
"""
import argparse
import json
import math
import os
import re
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCALE = 0.5
COLS, ROWS = 4, 4
FONT = "Noto Sans CJK JP"


def load(root):
    with open(os.path.join(root, "assets", "data", "shots.json"), encoding="utf-8") as fh:
        cat = json.load(fh)
    with open(os.path.join(root, "tools", "art", "panel_layout.json"), encoding="utf-8") as fh:
        lay = json.load(fh)
    return cat, lay


def sprite_path(root, genre, shot):
    return os.path.join(root, "assets", "art", "SpriteAtlas", f"{genre}{shot['atlasId']}", shot["shotName"] + ".svg")


def fit(size, view):
    """Where the shot view puts the panel picture: fitted by its aspect, centred (x, y, scale x, scale y)."""
    W, H = size
    Vx, Vy = view
    r = W / H
    iw, ih = (Vx, Vy / r) if r > 1 else (r * Vx, Vy)
    return (Vx - iw) / 2, (Vy - ih) / 2, iw / W, ih / H


def boxes_of(shot, size, view):
    """On-screen rects (x, y, w, h, y down, in panel pixels) of the boxes, by the shot view's rule:
    boxes anchored at the view's top-left with their pivot centred, the main box turned by -90 degrees."""
    Vx, Vy = view
    ox, oy, sx, sy = fit(size, view)
    out = []

    def to_panel(cx, cy, w, h):
        return ((cx - w / 2 - ox) / sx, (cy - h / 2 - oy) / sy, w / sx, h / sy)
    cx, cy = shot["positionRate"][0] * Vx, shot["positionRate"][1] * Vy
    own_w, own_h = shot["sizeRate"][0] * Vx, shot["sizeRate"][1] * Vy
    out.append(("main", to_panel(cx, cy, own_h, own_w)))     # turned: own width runs down the screen
    for flag, suffix, name in (("IsEnableSubBlock", "", "sub"), ("IsEnableSubBlock2", "2", "sub2")):
        if shot.get(flag):
            p, s = shot["subBlockPositionRate" + suffix], shot["subBlockSizeRate" + suffix]
            out.append((name, to_panel(p[0] * Vx, p[1] * Vy, s[0] * Vx, s[1] * Vy)))
    return out


def contains(outer, inner, tol=0.5):
    ox, oy, ow, oh = outer
    ix, iy, iw, ih = inner
    return ix >= ox - tol and iy >= oy - tol and ix + iw <= ox + ow + tol and iy + ih <= oy + oh + tol


def inside_balloon(balloon, box, tol=1.0):
    """Whether every corner of the box lies inside the balloon's outline."""
    bx, by, bw, bh = balloon["rect"]
    x, y, w, h = box
    corners = [(x, y), (x + w, y), (x, y + h), (x + w, y + h)]
    if balloon["kind"] == "ellipse":
        cx, cy, rx, ry = bx + bw / 2, by + bh / 2, bw / 2 + tol, bh / 2 + tol
        return all(((px - cx) / rx) ** 2 + ((py - cy) / ry) ** 2 <= 1.0 for px, py in corners)
    r = 30
    for px, py in corners:
        if not contains((bx, by, bw, bh), (px, py, 0, 0), tol):
            return False
        qx = min(max(px, bx + r), bx + bw - r)
        qy = min(max(py, by + r), by + bh - r)
        if math.hypot(px - qx, py - qy) > r + tol:
            return False
    return True


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", data[16:24])


def inline_svg(path, tag):
    """The panel's SVG with its ids made unique, ready to nest in a page."""
    with open(path, encoding="utf-8") as fh:
        s = fh.read()
    s = re.sub(r'id="([^"]+)"', lambda m: f'id="{tag}-{m.group(1)}"', s)
    s = re.sub(r"url\(#([^)]+)\)", lambda m: f"url(#{tag}-{m.group(1)})", s)
    s = re.sub(r'href="#([^"]+)"', lambda m: f'href="#{tag}-{m.group(1)}"', s)
    return s


def sample_caption(box, fs, text="ここに/あなたの/ボケが/入ります"):
    x, y, w, h = box
    cols = text.split("/")
    pitch = fs * 1.25
    right = x + w / 2 + (len(cols) - 1) * pitch / 2
    out = []
    for ci, col in enumerate(cols):
        for ri, chr_ in enumerate(col):
            out.append(f'<text x="{right - ci * pitch:.1f}" y="{y + 10 + (ri + 0.88) * fs:.1f}" font-family="{FONT}" '
                       f'font-size="{fs}" font-weight="bold" text-anchor="middle" fill="#222">{chr_}</text>')
    return "".join(out)


def page_svg(root, items, size, view, boke):
    W, H = size
    cw, chh = W * SCALE + 30, H * SCALE + 62
    pw, ph = COLS * cw + 30, ROWS * chh + 70
    body = [f'<rect width="{pw}" height="{ph}" fill="#eee8dc"/>']
    title = " / ".join(dict.fromkeys(g for g, _ in items))
    body.append(f'<text x="30" y="44" font-family="{FONT}" font-size="26" font-weight="bold" fill="#333">{title}</text>')
    for n, (genre, shot) in enumerate(items):
        ox = 30 + (n % COLS) * cw
        oy = 70 + (n // COLS) * chh
        tag = f"p{n}"
        inner = inline_svg(sprite_path(root, genre, shot), tag)
        inner = inner.replace("<svg ", f'<svg x="0" y="0" ', 1)
        g = [f'<g transform="translate({ox} {oy}) scale({SCALE})">', inner]
        for name, (x, y, w, h) in boxes_of(shot, size, view):
            col = "#e0301e" if name == "main" else "#1e60e0"
            if boke:
                g.append(f'<rect x="{x:.1f}" y="{y:.1f}" width="{w:.1f}" height="{h:.1f}" fill="#ffffff"/>')
                if name == "main":
                    g.append(sample_caption((x, y, w, h), min(shot["fontSize"], int(w / 4.4))))
            else:
                g.append(f'<rect x="{x:.1f}" y="{y:.1f}" width="{w:.1f}" height="{h:.1f}" fill="{col}" fill-opacity="0.12" '
                         f'stroke="{col}" stroke-width="5" stroke-dasharray="14 8"/>')
                g.append(f'<text x="{x + 6:.1f}" y="{y + h - 8:.1f}" font-family="{FONT}" font-size="22" font-weight="bold" '
                         f'fill="{col}">{name}</text>')
        g.append("</g>")
        body += g
        prime = "  ★prime" if shot["shotName"].endswith("_p") else ""
        body.append(f'<text x="{ox}" y="{oy + H * SCALE + 26}" font-family="{FONT}" font-size="18" font-weight="bold" fill="#333">'
                    f'{shot["shotName"]}{prime}</text>')
        body.append(f'<text x="{ox}" y="{oy + H * SCALE + 48}" font-family="{FONT}" font-size="15" fill="#555">'
                    f'{genre}{shot["atlasId"]}  font {shot["fontSize"]}</text>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{pw:.0f}" height="{ph:.0f}" '
            f'viewBox="0 0 {pw:.0f} {ph:.0f}">{"".join(body)}</svg>')


def render(svg_path, png_path):
    r = subprocess.run(["rsvg-convert", "-o", png_path, svg_path], capture_output=True, text=True)
    return r.returncode == 0, r.stderr.strip()


def check(root, cat, lay, size):
    view = tuple(lay["viewSize"])
    faults = []
    W, H = size
    seen = set()
    with tempfile.TemporaryDirectory() as tmp:
        for gi in cat["genreInfos"]:
            genre = gi["genreName"]
            for shot in gi["shotInfos"]:
                name = shot["shotName"]
                where = f"{genre}/{name}"
                if name in seen:
                    faults.append(f"{where}: shot name used twice")
                seen.add(name)
                src = sprite_path(root, genre, shot)
                if not os.path.exists(src):
                    faults.append(f"{where}: no picture {os.path.relpath(src, root)}")
                    continue
                png = os.path.join(tmp, name + ".png")
                ok, err = render(src, png)
                dims = None
                if ok:
                    with open(png, "rb") as fh:
                        dims = png_size(fh.read(32))
                if not ok or dims != (W, H):
                    faults.append(f"{where}: did not render at {W}x{H} ({err or dims})")
                meta = lay["shots"].get(name)
                if not meta or meta["genre"] != genre:
                    faults.append(f"{where}: no balloon layout recorded")
                    continue
                balloons = list(meta["balloons"])
                for box_name, box in boxes_of(shot, size, view):
                    if not contains((0, 0, W, H), box):
                        faults.append(f"{where}: {box_name} box {tuple(round(v) for v in box)} leaves the panel")
                    hit = [b for b in balloons if contains(box, b["text"]) and inside_balloon(b, box)]
                    if not hit:
                        faults.append(f"{where}: {box_name} box {tuple(round(v) for v in box)} covers no balloon's text")
                    else:
                        balloons.remove(hit[0])
                for b in balloons:
                    faults.append(f"{where}: balloon at {tuple(round(v) for v in b['rect'])} has no box over it")
                if not (18 <= shot["fontSize"] <= 42):
                    faults.append(f"{where}: font size {shot['fontSize']} outside 18..42")
    return faults, len(seen)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default=ROOT)
    ap.add_argument("--out", default=os.path.join(ROOT, "build", "contact"))
    ap.add_argument("--boke", action="store_true")
    ap.add_argument("--check", action="store_true")
    a = ap.parse_args()
    cat, lay = load(a.root)
    size = tuple(lay["panelSize"])
    items = [(g["genreName"], s) for g in cat["genreInfos"] if not g.get("IsSuspended") for s in g["shotInfos"]]
    os.makedirs(a.out, exist_ok=True)
    per_page = COLS * ROWS
    pages = 0
    for p in range(0, len(items), per_page):
        pages += 1
        svg = os.path.join(a.out, f"page-{pages:02d}.svg")
        with open(svg, "w", encoding="utf-8") as fh:
            fh.write(page_svg(a.root, items[p:p + per_page], size, tuple(lay["viewSize"]), a.boke))
        ok, err = render(svg, os.path.join(a.out, f"page-{pages:02d}.png"))
        os.remove(svg)
        if not ok:
            print(f"page {pages}: {err}", file=sys.stderr)
            return 1
    print(f"{len(items)} panels on {pages} pages in {a.out}")
    if a.check:
        faults, n = check(a.root, cat, lay, size)
        for f_ in faults:
            print("FAULT", f_, file=sys.stderr)
        print(f"checked {n} shots: {len(faults)} faults")
        return 1 if faults else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
