#!/usr/bin/env python3
"""Generates the comic panels of every title and the shot catalogue.

    python3 tools/art/gen_panels.py          # rewrites the SVG sources, the catalogue and the layout
    python3 tools/art/gen_panels.py --out DIR   # the same files under DIR instead of the work tree

Writes:
  assets/art/SpriteAtlas/<genre><atlasId>/<shotName>.svg   one panel each, 540 x 720
  assets/data/shots.json                                    the shot catalogue (genres, shots, caption boxes)
  tools/art/panel_layout.json                               where each balloon and its text were drawn (pixels)

Caption boxes in the catalogue follow the shot view's rule: rates are relative to the view's size S
(a square of the panel's height, the panel fitted into it and centred), the box's anchored position is its centre measured from the view's top-left
corner with y pointing down (boxes anchored at the top-left, pivot in their centre), and the main box is turned by -90 degrees, so its own width (S.x * sizeRate.x) is its
height on screen and its own height (S.y * sizeRate.y) its width on screen. The extra boxes are not
turned.
"""
import hashlib
import json
import math
import os
import sys
sys.dont_write_bytecode = True

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from svgkit import *            # noqa: E402
from characters import character, HEAD_Y  # noqa: E402
from settings import SETTINGS, DARK, fx, W, H   # noqa: E402
from titles import TITLES       # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PANELS_PER_ATLAS = 6

MAIN_FS, MAIN_PITCH, MAIN_PAD = 30, 40, 26
SUB_FS, SUB_PITCH = 24, 30
RADIUS = 30
MARGIN = 24


def object_id(*parts):
    """A stable 10-character object id for a shared backend record of a genre."""
    alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    h = hashlib.sha256("/".join(parts).encode()).digest()
    return "".join(alphabet[b % len(alphabet)] for b in h[:10])


def text_block(line_text, fs, pitch, per_col):
    cols = vertical_columns(line_text, per_col)
    rows = max(len(c) for c in cols)
    tw = (len(cols) - 1) * pitch + fs * 1.25     # punctuation sits a little right of the column
    th = rows * fs * 1.02
    return cols, tw, th


def head_point(c):
    key, expr, pose, x, opt = c
    s = opt.get("s", 1.35)
    y = opt.get("y", 712)
    return x, y + (HEAD_Y - 40) * s


def tail(bx, by, bw, bh, target, fill="#ffffff"):
    """A tail from the balloon's bottom toward the speaker's head."""
    tx, ty = target
    base_x = min(max(tx, bx + bw * 0.3), bx + bw * 0.7)
    base_y = by + bh - 6
    dx, dy = tx - base_x, ty - base_y
    d = math.hypot(dx, dy) or 1
    ln = min(90, max(40, d * 0.45))
    ex, ey = base_x + dx / d * ln, base_y + max(dy / d * ln, 30)
    pts = [(base_x - 20, base_y - 10), (ex, ey), (base_x + 20, base_y - 10)]
    return poly(pts, fill, INK, LINE), poly([(base_x - 16, base_y - 12), (ex, ey), (base_x + 16, base_y - 12)], fill, sw=0)


def main_balloon(line_text, side, target):
    per_col = 9
    cols, tw, th = text_block(line_text, MAIN_FS, MAIN_PITCH, per_col)
    bw = max(190, tw + 2 * MAIN_PAD)
    bh = max(300, th + 2 * MAIN_PAD)
    bx = W - MARGIN - bw if side == "R" else MARGIN
    by = MARGIN + 6
    t_out, t_in = tail(bx, by, bw, bh, target)
    tx0 = bx + (bw - tw) / 2
    ty0 = by + (bh - th) / 2
    right_centre = tx0 + (len(cols) - 1) * MAIN_PITCH + MAIN_FS / 2
    svg = (t_out + rect(bx, by, bw, bh, "#ffffff", rx=RADIUS, stroke=INK, sw=LINE) + t_in +
           f'<g id="original-text">{vertical_text(cols, right_centre, ty0, MAIN_FS, MAIN_PITCH)}</g>')
    inset = RADIUS * 0.3 + LINE
    box = (bx + inset, by + inset, bw - 2 * inset, bh - 2 * inset)
    return svg, dict(kind="rounded", rect=[bx, by, bw, bh], text=[tx0, ty0, tw, th]), box


def sub_balloon(line_text, side, target, top, tag="original-text-sub"):
    cols, tw, th = text_block(line_text, SUB_FS, SUB_PITCH, 5)
    k = 0.7                                 # an inscribed box of 0.7 of each radius stays inside the ellipse
    rx = max(62, (tw / 2 + 8) / k)
    ry = max(70, (th / 2 + 8) / k)
    if side == "R":     # main balloon on the right: this one on the left
        cx = MARGIN + rx + 6
    else:
        cx = W - MARGIN - rx - 6
    cy = top + ry
    tx, ty = target
    # a short tail toward the second speaker
    a = math.atan2(ty - cy, tx - cx)
    bx0, by0 = cx + rx * 0.8 * math.cos(a), cy + ry * 0.8 * math.sin(a)
    ex, ey = cx + (rx + 40) * math.cos(a), cy + (ry + 40) * math.sin(a)
    nx, ny = -math.sin(a) * 16, math.cos(a) * 16
    t_out = poly([(bx0 + nx, by0 + ny), (ex, ey), (bx0 - nx, by0 - ny)], "#ffffff", INK, LINE)
    t_in = poly([(bx0 + nx * 0.8, by0 + ny * 0.8), (ex, ey), (bx0 - nx * 0.8, by0 - ny * 0.8)], "#ffffff", sw=0)
    tx0, ty0 = cx - tw / 2 + SUB_FS * 0.12, cy - th / 2
    right_centre = tx0 + (len(cols) - 1) * SUB_PITCH + SUB_FS / 2
    svg = (t_out + ellipse(cx, cy, rx, ry, "#ffffff", INK, LINE) + t_in +
           f'<g id="{tag}">{vertical_text(cols, right_centre, ty0, SUB_FS, SUB_PITCH)}</g>')
    box = (cx - rx * k, cy - ry * k, 2 * rx * k, 2 * ry * k)
    return svg, dict(kind="ellipse", rect=[cx - rx, cy - ry, 2 * rx, 2 * ry], text=[tx0, ty0, tw, th]), box


def panel_svg(title, panel):
    cast = title["cast"]
    body = [SETTINGS[panel["bg"]]()]
    if panel["fx"] in ("speed", "flash", "gloom"):
        body.append(fx(panel["fx"], dark=panel["bg"] in DARK))
    # later characters in the list stand behind: draw small/behind ones first
    order = sorted(range(len(panel["chars"])), key=lambda i: panel["chars"][i][4].get("s", 1.35))
    for i in order:
        key, expr, pose, x, opt = panel["chars"][i]
        body.append(character(cast[key], expr, pose, x, opt.get("y", 712), opt.get("s", 1.35), opt.get("flip", False), opt.get("hold")))
    if panel["fx"] in ("sparkle", "hearts", "float"):
        body.append(fx(panel["fx"]))
    m_svg, m_meta, m_box = main_balloon(panel["line"], panel["side"], head_point(panel["chars"][0]))
    body.append(m_svg)
    balloons = [m_meta]
    boxes = [m_box]
    if panel["sub"]:
        s_text, who = panel["sub"]
        s_svg, s_meta, s_box = sub_balloon(s_text, panel["side"], head_point(panel["chars"][who]), MARGIN + 40)
        balloons.append(s_meta)
        boxes.append(s_box)
        if panel.get("sub2"):   # a third balloon below the second
            t2, who2 = panel["sub2"]
            top2 = s_meta["rect"][1] + s_meta["rect"][3] + 22
            s2_svg, s2_meta, s2_box = sub_balloon(t2, panel["side"], head_point(panel["chars"][who2]), top2, "original-text-sub2")
            body.append(s2_svg)
            balloons.append(s2_meta)
            boxes.append(s2_box)
        body.append(s_svg)
    clip = '<clipPath id="panel"><rect x="0" y="0" width="540" height="720" rx="10"/></clipPath>'
    doc = svg_doc(W, H, f'<g clip-path="url(#panel)">{"".join(body)}</g>' +
                  rect(3, 3, W - 6, H - 6, "none", rx=10, stroke=INK, sw=6), clip)
    return doc, balloons, boxes


# The shot view is square; the tall panel is fitted to its height and centred in it, so the rates are
# taken against the view's side, with the panel shifted right by half the spare width.
VIEW = max(W, H)
OFF_X, OFF_Y = (VIEW - W) / 2, (VIEW - H) / 2


def rates_main(box):
    x, y, w, h = box
    cx, cy = x + w / 2 + OFF_X, y + h / 2 + OFF_Y
    return [round(cx / VIEW, 4), round(cy / VIEW, 4)], [round(h / VIEW, 4), round(w / VIEW, 4)]


def rates_sub(box):
    x, y, w, h = box
    cx, cy = x + w / 2 + OFF_X, y + h / 2 + OFF_Y
    return [round(cx / VIEW, 4), round(cy / VIEW, 4)], [round(w / VIEW, 4), round(h / VIEW, 4)]


def shot_names(prefix, count):
    """Panels 11 and 12 are the prime shots; later panels are ordinary again."""
    return [f"{prefix}_{i:02d}" + ("_p" if i in (11, 12) else "") for i in range(1, count + 1)]


def main():
    global ROOT
    if len(sys.argv) == 3 and sys.argv[1] == "--out":     # write into another tree (used to check the committed files)
        ROOT = os.path.abspath(sys.argv[2])
        for sub in (("assets", "data"), ("tools", "art")):
            os.makedirs(os.path.join(ROOT, *sub), exist_ok=True)
    genres = []
    layout = {"panelSize": [W, H], "viewSize": [VIEW, VIEW], "shots": {}}
    written = 0
    for title in TITLES:
        key = title["key"]
        shots = []
        for i, (panel, name) in enumerate(zip(title["panels"], shot_names(title["prefix"], len(title["panels"])))):
            atlas_id = i // PANELS_PER_ATLAS
            doc, balloons, boxes = panel_svg(title, panel)
            folder = os.path.join(ROOT, "assets", "art", "SpriteAtlas", f"{key}{atlas_id}")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, name + ".svg"), "w", encoding="utf-8") as fh:
                fh.write(doc)
            written += 1
            pos, size = rates_main(boxes[0])
            # a column of the caption box holds about nine characters at the starting size
            font = max(18, min(42, int(boxes[0][3] / 9)))
            info = {"shotName": name, "positionRate": pos, "sizeRate": size, "fontSize": font,
                    "fontStyle": panel["bold"], "IsSuspended": False,
                    "IsEnableSubBlock": len(boxes) > 1,
                    "subBlockPositionRate": [0, 0], "subBlockSizeRate": [0, 0],
                    "IsEnableSubBlock2": len(boxes) > 2,
                    "subBlockPositionRate2": [0, 0], "subBlockSizeRate2": [0, 0],
                    "atlasId": atlas_id}
            if len(boxes) > 1:
                info["subBlockPositionRate"], info["subBlockSizeRate"] = rates_sub(boxes[1])
            if len(boxes) > 2:
                info["subBlockPositionRate2"], info["subBlockSizeRate2"] = rates_sub(boxes[2])
            shots.append(info)
            layout["shots"][name] = {"genre": key, "atlas": f"SpriteAtlas/{key}{atlas_id}",
                                     "line": panel["line"].replace("/", ""),
                                     "subLine": panel["sub"][0] if panel["sub"] else None,
                                     "balloons": [{k: ([round(v, 1) for v in val] if isinstance(val, list) else val)
                                                   for k, val in b.items()} for b in balloons]}
        genres.append({"genreName": key,
                       "usingCounterObjectId": object_id(key, "UsingCounter"),
                       "usingTitleDiamondCounterObjectId": object_id(key, "TitleDiamond"),
                       "usingTitleDiamondCounterObjectId_Dev": object_id(key, "TitleDiamond_Dev"),
                       "comicLink": f"https://comics.example.com/titles/{key.split('-')[0]}",
                       "IsSuspended": False,
                       "shotInfos": shots})
    with open(os.path.join(ROOT, "assets", "data", "shots.json"), "w", encoding="utf-8") as fh:
        json.dump({"genreInfos": genres}, fh, ensure_ascii=False, indent=1)
        fh.write("\n")
    with open(os.path.join(ROOT, "tools", "art", "panel_layout.json"), "w", encoding="utf-8") as fh:
        json.dump(layout, fh, ensure_ascii=False, indent=1)
        fh.write("\n")
    print(f"{written} panels in {len(genres)} genres")


if __name__ == "__main__":
    main()
