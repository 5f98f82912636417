#!/usr/bin/env python3
"""The committed pictures, shot catalogue and balloon layout are exactly what the generators make:
a hand edit of one of them (or a generator change not re-run) would let the catalogue's caption boxes
drift away from the balloons actually drawn."""
import filecmp
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
ART = os.path.join(ROOT, "tools", "art")


def files_under(base):
    out = set()
    for d, _, names in os.walk(base):
        for n in names:
            out.add(os.path.relpath(os.path.join(d, n), base))
    return out


class GeneratedFiles(unittest.TestCase):
    def generate(self, script):
        holder = tempfile.TemporaryDirectory(prefix="sushi-art-")
        self.addCleanup(holder.cleanup)
        tmp = holder.name
        r = subprocess.run([sys.executable, os.path.join(ART, script), "--out", tmp], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        return tmp

    def assertSameFiles(self, tmp, rel_files):
        changed = [f for f in rel_files
                   if not os.path.exists(os.path.join(ROOT, f)) or not filecmp.cmp(os.path.join(tmp, f), os.path.join(ROOT, f), shallow=False)]
        self.assertEqual(changed, [], "differ from the generator's output; re-run it and commit")

    def test_panels_and_catalogue(self):
        tmp = self.generate("gen_panels.py")
        made = {os.path.join("assets", "art", "SpriteAtlas", f) for f in files_under(os.path.join(tmp, "assets", "art", "SpriteAtlas"))}
        committed = {os.path.join("assets", "art", "SpriteAtlas", f) for f in files_under(os.path.join(ROOT, "assets", "art", "SpriteAtlas"))}
        self.assertEqual(committed - made, set(), "panel files no generator makes")
        self.assertSameFiles(tmp, sorted(made) + [os.path.join("assets", "data", "shots.json"),
                                                  os.path.join("tools", "art", "panel_layout.json")])

    def test_other_pictures(self):
        tmp = self.generate("gen_ui.py")
        made = {os.path.join("assets", "art", f) for f in files_under(os.path.join(tmp, "assets", "art"))}
        self.assertGreater(len(made), 100)
        self.assertSameFiles(tmp, sorted(made))


if __name__ == "__main__":
    unittest.main()
