#!/usr/bin/env python3
"""Preview sheet of pictures: every SVG under the given folders of assets/art/, fitted into cells
with its name, rendered to one PNG.

    preview.py OUT.png sushi/neta ui/icons ...
"""
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from contact_sheet import inline_svg, FONT  # noqa: E402

ART = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "assets", "art"))
CELL, COLS = 180, 8


def main():
    out, folders = sys.argv[1], sys.argv[2:]
    files = []
    for folder in folders:
        d = os.path.join(ART, folder)
        files += [os.path.join(d, n) for n in sorted(os.listdir(d)) if n.endswith(".svg")]
    rows = (len(files) + COLS - 1) // COLS
    body = [f'<rect width="{COLS * CELL}" height="{rows * (CELL + 24)}" fill="#c8d8c8"/>']
    for i, p in enumerate(files):
        s = inline_svg(p, f"c{i}")
        w, h = (float(v) for v in re.search(r'width="([\d.]+)" height="([\d.]+)"', s).groups())
        k = min((CELL - 16) / w, (CELL - 16) / h)
        x, y = (i % COLS) * CELL, (i // COLS) * (CELL + 24)
        body.append(f'<g transform="translate({x + (CELL - w * k) / 2:.1f} {y + 8 + (CELL - 16 - h * k) / 2:.1f}) scale({k:.4f})">{s}</g>')
        name = os.path.relpath(p, ART)[:-4]
        body.append(f'<text x="{x + CELL / 2}" y="{y + CELL + 14}" font-family="{FONT}" font-size="11" text-anchor="middle">{name}</text>')
    svg = out[:-4] + ".svg"
    with open(svg, "w", encoding="utf-8") as fh:
        fh.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{COLS * CELL}" height="{rows * (CELL + 24)}">{"".join(body)}</svg>')
    subprocess.run(["rsvg-convert", "-o", out, svg], check=True)
    os.remove(svg)


if __name__ == "__main__":
    main()
