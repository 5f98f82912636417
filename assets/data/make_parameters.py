#!/usr/bin/env python3
"""Writes parameters.json and parameters_dev.json from the tuning below.

The tables (score scale, grades, chef levels) are computed from a few numbers so that a
change of balance is one edit here; the reasons for every value are in README.md,
"Why these values". Run from anywhere: python3 assets/data/make_parameters.py
With --report it also prints how often typical results clear or go out at a few grades.
"""
import json
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

GRADES = 110          # one per entry of the bird's promotion-line table
CHEF_LEVELS = 50
SUSHI_MAX = 20        # judgements counted at most
SUSHI_MIN = 5
GOOD_MAX = 2 * SUSHI_MAX   # every counted judgement special


def score_row(answers):
    """Score factor per good-count for a result with this many judgements.

    The factor is the share of the best possible good-count (2 per judgement) in per cent,
    with a small bonus for being judged by more players. Fewer than SUSHI_MIN judgements are
    padded with plain pieces, so they share the denominator of SUSHI_MIN.
    """
    pieces = max(answers, SUSHI_MIN)
    bonus = 1.0 + 0.01 * answers
    return [round(50.0 * g / pieces * bonus, 2) for g in range(GOOD_MAX + 1)]


def grade_row(g):
    t = (g / (GRADES - 1)) ** 0.8
    return {
        "gradeName": "",  # filled below from the message catalogue's grade names
        "clearScore": round(300.0 + 320.0 * t, 1),
        "outScore": round(150.0 + 230.0 * t, 1),
        "coinCoefficient": round(1.0 + 2.0 * g / (GRADES - 1), 2),
    }


def chef_levels():
    rows = [{"level": 1, "needExp": 0}]
    for k in range(1, CHEF_LEVELS):
        rows.append({"level": k + 1, "needExp": 40 + 20 * k + 2 * k * k})
    return rows


def grade_names():
    names = {}
    with open(os.path.join(HERE, "messages.tsv"), encoding="utf-8") as f:
        for line in f:
            cells = line.rstrip("\n").split("\t")
            if len(cells) == 3 and cells[0].startswith("grade_name_"):
                names[int(cells[0][len("grade_name_"):])] = cells[1]
    return names


def parameters():
    names = grade_names()
    grades = []
    for g in range(GRADES):
        row = grade_row(g)
        row["gradeName"] = names[g]
        grades.append(row)
    return {
        "MaxShotNumInGenre": 24, "MaxShariNumInOke": 10,
        "shutOpenSpeed": 4.0, "roomChangeSpeed": 4.0, "shutMoveDistance": 1920.0,
        "waitSlotNum": 5, "initialOpenSlotNum": 3, "movieSlotIndex": 3, "priceTmpSlot": 10,
        "waitTimeHours": 6,
        "preferedVersion": 10520, "isPreferedBuild": False,
        "quizRefleshTimeHours": 3, "quizRequestOlderDataMinutes": 10, "numReceiveTodaysFine": 100,
        "resultSushiNumMin": SUSHI_MIN, "resultSushiNumMax": SUSHI_MAX, "baseScore": 10,
        "minGoodCount": 0, "maxGoodCount": GOOD_MAX,
        "specialGoodCountForTable": 2, "normalGoodCountForTable": 0.5,
        "badEffectForScoreScale": 0.25,
        "scoreScaleTable": [{"table": score_row(a)} for a in range(SUSHI_MAX + 1)],
        "allWinEffect": 1.3, "fineWorkEffect": 1.2,
        "vinegerLevelEffect": 0.03, "vinegerLevelMax": 10,
        "specialFineScore": 3, "fineScoreBorder": 6, "todaysFineScoreBorder": 800,
        "resultFailBarRate": 0.3, "resultClearBarRate": 0.7,
        "gradeData": grades,
        "gradeUpCushionNum": 5,
        "returnWords": "、。，．・ー」』）】！？!?ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮ…",
        "syariWaitTimeMinites": 12.0, "syariWaitMaxInitNum": 10, "syariWaitMaxMax": 30,
        "priceCallSharis": 5,
        "priceChangeTheme": 3, "giveUpBokeCoinNum": 15,
        "initialOpenShotNum": 20, "newTitleShotOpenNum": 4,
        "shotNumGetInPromotion": 3, "shotNumGetInClear": 1,
        "normalExp": 10, "okeOverflowExp": 3, "hitToridaCollectionExp": 50,
        "toridaCollectionLevelUpExp": 10, "toridaCollectionLevelMax": 9,
        "honorificTitleOpenGrade": 10,
        "tresureOutCoinMin": 3, "tresureOutCoinMax": 9,
        "tresureSafeCoinMin": 10, "tresureSafeCoinMax": 26,
        "tresureClearCoinMin": 30, "tresureClearCoinMax": 61,
        "bonusCoinNum": 200, "bonusDiamondNum": 5,
        "numDiamondsOnWinningTodaysFine": 10, "numDiamondsOnHittingTodaysFine": 3,
        "playerLevelUpSpecialNum": 1, "playerLevelUpDiamondNum": 2,
        "chefLevelData": chef_levels(),
        "fineWorkMaxInitNum": 20, "fineWorkMaxMax": 100,
        "pastWorkMaxInitNum": 50, "pastWorkMaxMax": 200,
        "favoriteMaxInitNum": 20, "favoriteMaxMax": 100,
        "maxDiamondNum": 99999, "maxCoinNum": 999999, "maxSpecialNum": 99,
        "debugDonotSendAnswer": False, "debugDonotAddRandomSushi": False,
        "freeThemeColor": [1.0, 0.78, 0.2, 1.0], "defaultThemeColor": [1.0, 1.0, 1.0, 1.0],
        "themeRefleshTimeHours": 24,
    }


def development(p):
    """Playtesting values: rice every 30 seconds, tiny caps, promotions after two clears."""
    d = dict(p)
    d.update({
        "syariWaitTimeMinites": 0.5, "quizRefleshTimeHours": 1, "quizRequestOlderDataMinutes": 1,
        "gradeUpCushionNum": 2, "toridaCollectionLevelUpExp": 2,
    })
    return d


def write(name, obj):
    # One member a line keeps diffs readable; tables stay on one line each.
    lines = ["{"]
    items = list(obj.items())
    for i, (k, v) in enumerate(items):
        if isinstance(v, list) and v and isinstance(v[0], dict):
            inner = ",\n".join("    " + json.dumps(x, ensure_ascii=False) for x in v)
            text = f'  "{k}": [\n{inner}\n  ]'
        else:
            text = f'  "{k}": {json.dumps(v, ensure_ascii=False)}'
        lines.append(text + ("," if i + 1 < len(items) else ""))
    lines.append("}")
    with open(os.path.join(HERE, name), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def result_score(p, levels, answers):
    """The result screen's final score of a list of piece levels (0 clumsy … 3 special)."""
    k = [levels.count(i) for i in range(4)]
    good = int(k[3] * p["specialGoodCountForTable"] + k[2] + p["normalGoodCountForTable"] * k[1]
               + p["badEffectForScoreScale"] * k[0])
    good = max(p["minGoodCount"], min(p["maxGoodCount"], good))
    row = max(0, min(answers, p["resultSushiNumMax"]))
    score = p["scoreScaleTable"][row]["table"][good - p["minGoodCount"]] * p["baseScore"]
    if k[2] + k[3] * p["specialFineScore"] >= p["fineScoreBorder"]:
        score *= p["fineWorkEffect"]
    if k[0] == 0:
        score *= p["allWinEffect"]
    return score


SPREADS = {  # share of clumsy, plain, premium, special ratings a caption receives
    "weak": [0.5, 0.4, 0.1, 0.0], "average": [0.25, 0.4, 0.25, 0.1],
    "good": [0.1, 0.3, 0.4, 0.2], "great": [0.05, 0.2, 0.45, 0.3]}


def report(p):
    rng = random.Random(1)
    for name, weights in SPREADS.items():
        for answers in (5, 10):
            scores = [result_score(p, rng.choices(range(4), weights, k=answers), answers) for _ in range(4000)]
            cells = []
            for g in (0, 30, 60, 108):
                grade = p["gradeData"][g]
                clear = sum(s >= grade["clearScore"] for s in scores) / len(scores)
                out = sum(s < grade["outScore"] for s in scores) / len(scores)
                cells.append(f"grade {g:3d}: clear {clear:4.0%} out {out:4.0%}")
            print(f"{name:8s} {answers:2d} judges, mean {sum(scores) / len(scores):4.0f} | " + " | ".join(cells))


if __name__ == "__main__":
    p = parameters()
    write("parameters.json", p)
    write("parameters_dev.json", development(p))
    if "--report" in sys.argv:
        report(p)
