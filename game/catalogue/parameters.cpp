/*
 * Loads the tuning numbers from JSON in two passes and decides whether a date falls in the cup's
 * term. ReadAll copies each field into the Parameters object, testing only the rows of the grade
 * and chef level lists as they arrive. Check then tests the finished object, because its rules
 * compare fields with each other or with the sizes of whole lists.
 */
#include "game/catalogue/parameters.h"

bool Parameters::IsTermChiefEditorCup(DateTime date) {
  DateTime start = FromLocalCivil(CivilDateTime{2019, 9, 30, 0, 0, 0, 0});
  auto elapsed = date - start;
  // The lower bound is needed because a date before the start gives a negative span, which would
  // pass the upper test alone. days{14} is exactly 336 hours, so without a clock change in between
  // the last moment inside is 14 October 00:00, and anything later that day is outside.
  return elapsed >= std::chrono::milliseconds{0} && elapsed <= std::chrono::days{14};
}

namespace {

void ReadAll(JsonObjectReader& r, Parameters& p) {
// #name turns the member's name into the JSON key, so the two are always spelled alike: renaming a
// member also renames the key the data file must have. The macros use the local names p and r and
// are undefined again at the end of the function.
#define SUSHI_INT(name) p.name = r.Int(#name)
#define SUSHI_FLOAT(name) p.name = r.Float(#name)
#define SUSHI_BOOL(name) p.name = r.Bool(#name)
  SUSHI_INT(MaxShotNumInGenre);
  SUSHI_INT(MaxShariNumInOke);
  SUSHI_FLOAT(shutOpenSpeed);
  SUSHI_FLOAT(roomChangeSpeed);
  SUSHI_FLOAT(shutMoveDistance);
  SUSHI_INT(waitSlotNum);
  SUSHI_INT(initialOpenSlotNum);
  SUSHI_INT(movieSlotIndex);
  SUSHI_INT(priceTmpSlot);
  SUSHI_INT(waitTimeHours);
  SUSHI_INT(preferedVersion);
  SUSHI_BOOL(isPreferedBuild);
  SUSHI_INT(quizRefleshTimeHours);
  SUSHI_INT(quizRequestOlderDataMinutes);
  SUSHI_INT(numReceiveTodaysFine);
  SUSHI_INT(resultSushiNumMin);
  SUSHI_INT(resultSushiNumMax);
  SUSHI_INT(baseScore);
  SUSHI_INT(minGoodCount);
  SUSHI_INT(maxGoodCount);
  SUSHI_INT(specialGoodCountForTable);
  SUSHI_FLOAT(normalGoodCountForTable);
  SUSHI_FLOAT(badEffectForScoreScale);
  r.Objects("scoreScaleTable", [&](JsonObjectReader& row, size_t) {
    // Rows are kept in file order, so a row's position in the JSON is its index in the table.
    p.scoreScaleTable.push_back({row.FloatArray("table")});
  });
  SUSHI_FLOAT(allWinEffect);
  SUSHI_FLOAT(fineWorkEffect);
  SUSHI_FLOAT(vinegerLevelEffect);
  SUSHI_INT(vinegerLevelMax);
  SUSHI_INT(specialFineScore);
  SUSHI_INT(fineScoreBorder);
  SUSHI_INT(todaysFineScoreBorder);
  SUSHI_FLOAT(resultFailBarRate);
  SUSHI_FLOAT(resultClearBarRate);
  r.Objects("gradeData", [&](JsonObjectReader& g, size_t) {
    GradeData grade;
    grade.gradeName = g.String("gradeName");
    grade.clearScore = g.Float("clearScore");
    grade.outScore = g.Float("outScore");
    grade.coinCoefficient = g.Float("coinCoefficient");
    if (grade.outScore <= 0.0f) g.Fail("outScore", "must be above 0");
    // Together with the test above this gives 0 < outScore < clearScore: 50 and 80 pass, 50 and 50
    // do not. Grades are not compared with each other.
    if (grade.clearScore <= grade.outScore) g.Fail("clearScore", "must be above outScore");
    p.gradeData.push_back(grade);
  });
  SUSHI_INT(gradeUpCushionNum);
  // The file holds one plain string, which is split by character rather than by byte, so a string
  // of three Japanese characters gives three entries.
  p.returnWords = SplitUtf8(r.String("returnWords"));
  SUSHI_FLOAT(syariWaitTimeMinites);
  SUSHI_INT(syariWaitMaxInitNum);
  SUSHI_INT(syariWaitMaxMax);
  SUSHI_INT(priceCallSharis);
  SUSHI_INT(priceChangeTheme);
  SUSHI_INT(giveUpBokeCoinNum);
  SUSHI_INT(initialOpenShotNum);
  SUSHI_INT(newTitleShotOpenNum);
  SUSHI_INT(shotNumGetInPromotion);
  SUSHI_INT(shotNumGetInClear);
  SUSHI_INT(normalExp);
  SUSHI_INT(okeOverflowExp);
  SUSHI_INT(hitToridaCollectionExp);
  SUSHI_INT(toridaCollectionLevelUpExp);
  SUSHI_INT(toridaCollectionLevelMax);
  SUSHI_INT(honorificTitleOpenGrade);
  SUSHI_INT(tresureOutCoinMin);
  SUSHI_INT(tresureOutCoinMax);
  SUSHI_INT(tresureSafeCoinMin);
  SUSHI_INT(tresureSafeCoinMax);
  SUSHI_INT(tresureClearCoinMin);
  SUSHI_INT(tresureClearCoinMax);
  SUSHI_INT(bonusCoinNum);
  SUSHI_INT(bonusDiamondNum);
  SUSHI_INT(numDiamondsOnWinningTodaysFine);
  SUSHI_INT(numDiamondsOnHittingTodaysFine);
  SUSHI_INT(playerLevelUpSpecialNum);
  SUSHI_INT(playerLevelUpDiamondNum);
  r.Objects("chefLevelData", [&](JsonObjectReader& c, size_t index) {
    ChefLevelData level{c.Int("level"), c.Int("needExp")};
    // Only the first entry may need no experience. MaxChefLevel is the list size minus 1, so three
    // entries make 2 the highest level.
    if (index >= 1 && level.needExp <= 0) c.Fail("needExp", "must be above 0 for every level after the first");
    p.chefLevelData.push_back(level);
  });
  SUSHI_INT(fineWorkMaxInitNum);
  SUSHI_INT(fineWorkMaxMax);
  SUSHI_INT(pastWorkMaxInitNum);
  SUSHI_INT(pastWorkMaxMax);
  SUSHI_INT(favoriteMaxInitNum);
  SUSHI_INT(favoriteMaxMax);
  SUSHI_INT(maxDiamondNum);
  SUSHI_INT(maxCoinNum);
  SUSHI_INT(maxSpecialNum);
  // The debug switches fall back to false, so a data file may leave them out.
  p.debugDonotSendAnswer = r.Bool("debugDonotSendAnswer", false);
  p.debugDonotAddRandomSushi = r.Bool("debugDonotAddRandomSushi", false);
  p.freeThemeColor = r.Colour("freeThemeColor");
  p.defaultThemeColor = r.Colour("defaultThemeColor", Color{});
  p.themeRefleshTimeHours = r.Int("themeRefleshTimeHours", 0);
#undef SUSHI_INT
#undef SUSHI_FLOAT
#undef SUSHI_BOOL
}

void Check(JsonObjectReader& r, const Parameters& p) {
  if (p.minGoodCount > p.maxGoodCount) r.Fail("maxGoodCount", "must not be below minGoodCount");
  if (p.resultSushiNumMax < 0) r.Fail("resultSushiNumMax", "must not be negative");
  // The + 1 makes resultSushiNumMax itself a valid row index: a maximum of 5 needs rows 0 to 5,
  // six in all. The test for a negative maximum has to stay, since -1 would wrap round to 0 rows
  // here and an empty table would match.
  if (p.scoreScaleTable.size() != static_cast<size_t>(p.resultSushiNumMax) + 1) {
    r.Fail("scoreScaleTable", "needs resultSushiNumMax + 1 = " + std::to_string(p.resultSushiNumMax + 1) + " rows");
  }
  // Both ends of the good count range have a column, so counts 3 to 7 need 7 - 3 + 1 = 5 entries
  // in each row.
  size_t columns = static_cast<size_t>(p.maxGoodCount - p.minGoodCount + 1);
  for (size_t i = 0; i < p.scoreScaleTable.size(); ++i) {
    if (p.scoreScaleTable[i].table.size() != columns) {
      r.Fail("scoreScaleTable", "row " + std::to_string(i) + " needs maxGoodCount - minGoodCount + 1 = " +
                                    std::to_string(columns) + " entries");
      // Only the first row of the wrong length is reported, as a changed range would make every
      // row wrong at once.
      break;
    }
  }
  if (p.gradeData.empty()) r.Fail("gradeData", "needs at least one grade");
  if (p.chefLevelData.empty()) r.Fail("chefLevelData", "needs at least one level");
  if (p.waitSlotNum < 1) r.Fail("waitSlotNum", "must be at least 1");
  if (p.initialOpenSlotNum < 0 || p.initialOpenSlotNum > p.waitSlotNum) {
    r.Fail("initialOpenSlotNum", "must be in 0..waitSlotNum");
  }
  if (p.waitTimeHours <= 0) r.Fail("waitTimeHours", "must be above 0");
  if (p.toridaCollectionLevelUpExp <= 0) r.Fail("toridaCollectionLevelUpExp", "must be above 0");
  if (p.allWinEffect == 0.0f) r.Fail("allWinEffect", "must not be 0");
  if (p.fineWorkEffect == 0.0f) r.Fail("fineWorkEffect", "must not be 0");
  if (p.initialOpenShotNum <= 0) r.Fail("initialOpenShotNum", "must be above 0");
  // For these four pairs the starting capacity may equal the ceiling, and the matching
  // Is...NumMax(0) is then true from the start. With 10 and 30, it turns true once 20 have been
  // added.
  if (p.syariWaitMaxInitNum > p.syariWaitMaxMax) r.Fail("syariWaitMaxInitNum", "must not exceed syariWaitMaxMax");
  if (p.fineWorkMaxInitNum > p.fineWorkMaxMax) r.Fail("fineWorkMaxInitNum", "must not exceed fineWorkMaxMax");
  if (p.pastWorkMaxInitNum > p.pastWorkMaxMax) r.Fail("pastWorkMaxInitNum", "must not exceed pastWorkMaxMax");
  if (p.favoriteMaxInitNum > p.favoriteMaxMax) r.Fail("favoriteMaxInitNum", "must not exceed favoriteMaxMax");
}

void ReadChecked(JsonObjectReader& r, Parameters& p) {
  ReadAll(r, p);
  Check(r, p);
}

}  // namespace

SUSHI_DEFINE_JSON_LOADERS(Parameters, ReadChecked)
