#!/usr/bin/env python3
"""Writes the list of message keys the game asks for by fixed name.

Reads section 1 of the content checklist (a Markdown list of `key` — description lines) and
expands the key families whose range is fixed there. Families that depend on catalogue or scene
content (title_, license_, shop goods, quests, "$$" screen keys) are checked against the
catalogues by the content check itself.

With --sounds it writes the sounds instead, one "SE <name>" or "BGM <name>" a line.

usage: content_check_make_keys.py CHECKLIST.md > required_keys.txt
       content_check_make_keys.py --sounds CHECKLIST.md > required_sounds.txt
"""
import re
import sys


def expand_family(key, desc):
    """Keys of one {…} family line, or None when the range depends on catalogue content."""
    if key.startswith("promotion_torida_"):
        keys = []
        needed = desc.split("needed:", 1)[1]
        for part in needed.split(";"):
            part = part.strip()
            m = re.match(r"(\d+)_0…\1_(\d+)", part)
            if m:
                keys += [f"promotion_torida_{m[1]}_{i}" for i in range(int(m[2]) + 1)]
                continue
            m = re.match(r"(\d+)_0 to (\d+)_0", part)
            if m:
                keys += [f"promotion_torida_{e}_0" for e in range(int(m[1]), int(m[2]) + 1)]
        return keys
    m = re.search(r"range (\d+) to (?:`[^`]*` = )?(\d+)", desc)
    if m and key.endswith("}"):
        stem = key[: key.index("{")]
        return [f"{stem}{i}" for i in range(int(m[1]), int(m[2]) + 1)]
    if key.startswith("notice_{"):
        return [f"notice_{b}" for b in re.findall(r"\b1\d{4}\b", desc)]
    if key.startswith("help_title_{") or key.startswith("help_exp_{"):
        names = desc.split(":", 1)[1].split("(")[0]
        return [key[: key.index("{")] + n.strip() for n in names.split(",")]
    if key.startswith("storage_cat{"):
        return [f"storage_cat{i}" for i in range(4)]
    if key.startswith("purchasable_exp{"):
        return [f"purchasable_exp{i}" for i in range(1, 5)]
    if key.startswith("result_score_type_{"):
        return [f"result_score_type_{i}" for i in range(3)]
    return None


def sounds(text):
    section = text.split("## 3. Sound effects and music", 1)[1].split("\n## 4.", 1)[0]
    kind = None
    for line in section.splitlines():
        if line.startswith("### Music"):
            kind = "BGM"
        elif line.startswith("### Sound effects"):
            kind = "SE"
        elif line.startswith("### Sounds named only by a field"):
            kind = "FIELD"
        elif line.startswith("###"):
            kind = None
        m = re.match(r"- `([^`]+)` — (.*)", line)
        if not m or kind is None:
            continue
        if kind == "FIELD":
            # Only entries that name a clip (not a Component.field with a default).
            if "." not in m[1]:
                print(f"SE {m[1]}")
        else:
            print(f"{kind} {m[1]}")


def main():
    if sys.argv[1] == "--sounds":
        sounds(open(sys.argv[2], encoding="utf-8").read())
        return
    text = open(sys.argv[1], encoding="utf-8").read()
    section = text.split("## 1. Message keys", 1)[1].split("\n## 2.", 1)[0]
    keys = []
    for line in section.splitlines():
        m = re.match(r"- `([^`]+)` — (.*)", line)
        if not m:
            continue
        key, desc = m[1], m[2]
        if "{" not in key:
            keys.append(key)
            continue
        family = expand_family(key, desc)
        if family:
            keys += family
    seen = set()
    for k in keys:
        if k not in seen:
            seen.add(k)
            print(k)


if __name__ == "__main__":
    main()
