#!/usr/bin/env python3
"""The contact sheet's check must notice a broken catalogue, not only pass a good one."""
import copy
import os
import sys
import unittest

sys.dont_write_bytecode = True
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "art"))
import contact_sheet  # noqa: E402


class CheckFaults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cat, cls.lay = contact_sheet.load(ROOT)
        cls.size = tuple(cls.lay["panelSize"])
        # one genre keeps the check quick: the first with a shot that has an extra box
        genre = next(g for g in cls.cat["genreInfos"] if any(s["IsEnableSubBlock"] for s in g["shotInfos"]))
        cls.small = {"genreInfos": [copy.deepcopy(genre)]}

    def faults(self, cat):
        return contact_sheet.check(ROOT, cat, self.lay, self.size)[0]

    def test_good_genre_passes(self):
        self.assertEqual(self.faults(self.small), [])

    def test_broken_shots_are_named(self):
        cases = [
            ("moved out of the panel", lambda s: s.update(positionRate=[1.05, 0.2]), "leaves the panel"),
            ("shrunk off its text", lambda s: s.update(sizeRate=[s["sizeRate"][0] * 0.5, s["sizeRate"][1]]), "covers no balloon"),
            ("sizes not turned", lambda s: s.update(sizeRate=[s["sizeRate"][1], s["sizeRate"][0]]), "covers no balloon"),
            ("extra box switched off", lambda s: s.update(IsEnableSubBlock=False), "has no box over it"),
            ("wrong atlas", lambda s: s.update(atlasId=7), "no picture"),
            ("font size too big", lambda s: s.update(fontSize=60), "outside 18..42"),
        ]
        for label, change, expected in cases:
            with self.subTest(label):
                cat = copy.deepcopy(self.small)
                shot = next(s for s in cat["genreInfos"][0]["shotInfos"] if s["IsEnableSubBlock"])
                change(shot)
                found = self.faults(cat)
                self.assertTrue(any(shot["shotName"] in f and expected in f for f in found), found)

    def test_repeated_shot_name(self):
        cat = copy.deepcopy(self.small)
        cat["genreInfos"][0]["shotInfos"].append(copy.deepcopy(cat["genreInfos"][0]["shotInfos"][0]))
        self.assertTrue(any("used twice" in f for f in self.faults(cat)))


if __name__ == "__main__":
    unittest.main()
