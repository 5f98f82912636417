// Scoring of a tally and the fine-work rule, with small exact tables.
#include <gtest/gtest.h>

#include <vector>

#include "game/contest/quiz_data.h"

namespace {

struct Row {
  std::vector<float> table;
};

// Rows 0..10 of good-counts 0..12: entry = row * 100 + good-count, so a score names its cell.
struct Rules {
  // The scoring functions read these fields by name from whatever rules type they are given, so
  // the names here have to match the ones they use.
  int resultSushiNumMax = 10;
  float normalGoodCountForTable = 0.5f;
  int specialGoodCountForTable = 3;
  int minGoodCount = 0;
  int maxGoodCount = 12;
  int baseScore = 1;
  std::vector<Row> scoreScaleTable;
  int specialFineScore = 3;
  int fineScoreBorder = 5;

  // Column 0 stands for minGoodCount, so a cell is found at good-count minus minGoodCount. Row 4
  // with good-count 4 holds 404.
  Rules() {
    for (int row = 0; row <= resultSushiNumMax; ++row) {
      Row r;
      for (int g = minGoodCount; g <= maxGoodCount; ++g) r.table.push_back(static_cast<float>(row * 100 + g));
      scoreScaleTable.push_back(r);
    }
  }
};

// Of 12 judgements 10 count. The 3 special ones are taken first, premium gets the remaining 7 of
// its 20, and nothing is left for the 5 good ones. Negative counts are treated as zero.
TEST(ContestScoring, SplitHandsOutBestFirstWithinTheCountedJudgements) {
  auto s = ContestScoring::SplitJudgements(12, 10, 5, 20, 3);
  EXPECT_EQ(s.counted, 10);
  EXPECT_EQ(s.special, 3);
  EXPECT_EQ(s.premium, 7);
  EXPECT_EQ(s.good, 0);
  auto negative = ContestScoring::SplitJudgements(-4, 10, -1, 2, -3);
  EXPECT_EQ(negative.counted, 0);
  EXPECT_EQ(negative.special + negative.premium + negative.good, 0);
}

TEST(ContestScoring, CalcScoreCases) {
  Rules rules;
  struct Case {
    int answer, win2, win3, win4;
    int expected;
    const char* why;
  };
  const Case cases[] = {
      {12, 5, 20, 3, 10 * 100 + 12, "a=10: 3 special (9) + 7 premium = 16, clamped to 12"},
      {5, 0, 0, 0, 5 * 100 + 0, "nothing good: good-count clamped up to the minimum"},
      {3, 3, 0, 0, 3 * 100 + 1, "three good at 0.5 = 1.5, truncated to 1"},
      {4, 1, 1, 1, 4 * 100 + 4, "0.5 + 1 + 3 = 4.5 -> 4"},
      {0, 4, 4, 4, 0, "no judgements counted"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ContestScoring::CalcScore(rules, c.answer, c.win2, c.win3, c.win4), c.expected) << c.why;
  }
}

TEST(ContestScoring, BaseScoreAndMinimumGoodCountShiftTheCell) {
  Rules rules;
  rules.minGoodCount = 2;
  rules.baseScore = 3;
  // With a minimum of 2 and a maximum of 12 a row needs 11 cells, and cell 0 now means good-count
  // 2. No good judgements at all are clamped up to that cell.
  for (auto& row : rules.scoreScaleTable) row.table.resize(11);
  rules.scoreScaleTable[5].table[0] = 1.25f;  // good-count 2 in row 5
  EXPECT_EQ(ContestScoring::CalcScore(rules, 5, 0, 0, 0), 3) << "1.25 * 3 = 3.75 truncated";
}

// The weights do not come from the rules: special counts 4 here, although specialGoodCountForTable
// is 3.
TEST(ContestScoring, TodaysFineUsesFixedWeights) {
  Rules rules;
  // 2 special * 4 + 1 premium * 1.5 = 9.5 -> 9; good judgements weigh nothing.
  EXPECT_EQ(ContestScoring::CalcScoreForTodaysFine(rules, 3, 0, 1, 2), 3 * 100 + 9);
  // The three good judgements add nothing, so the good-count stays 9 and only the row changes,
  // giving 609.
  EXPECT_EQ(ContestScoring::CalcScoreForTodaysFine(rules, 6, 3, 1, 2), 6 * 100 + 9);
  EXPECT_EQ(ContestScoring::CalcScoreForTodaysFine(rules, 10, 0, 0, 5), 10 * 100 + 12) << "20 clamped to max";
}

TEST(ContestScoring, ShortTablesScoreZeroInsteadOfReadingPastTheEnd) {
  Rules rules;
  // Rows 0..2 remain, so five answers point at a missing row.
  rules.scoreScaleTable.resize(3);
  EXPECT_EQ(ContestScoring::CalcScore(rules, 5, 0, 0, 0), 0);
  // The row exists now but has one cell, while two premium judgements ask for good-count 2.
  rules.scoreScaleTable[2].table.resize(1);
  EXPECT_EQ(ContestScoring::CalcScore(rules, 2, 0, 2, 0), 0);
}

// Each premium judgement counts 1 and each special one specialFineScore. The border is inclusive:
// 2 + 3 = 5 is fine work, 1 + 3 = 4 is not.
TEST(ContestScoring, FineWorkBorder) {
  Rules rules;
  QuizData fine;
  fine.NumWin3 = 2;
  fine.NumWin4 = 1;
  QuizData not_fine;
  not_fine.NumWin3 = 1;
  not_fine.NumWin4 = 1;
  EXPECT_TRUE(ContestScoring::IsFineWork(rules, fine));
  EXPECT_FALSE(ContestScoring::IsFineWork(rules, not_fine));
}

}  // namespace
