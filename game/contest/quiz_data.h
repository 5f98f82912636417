#pragma once
// One contest entry: a player's caption on one shot, with the tally other players gave it, and the
// scoring of a tally. Exchanged with the backend, cached in the save and shown by the result screens.
#include <algorithm>
#include <cstddef>
#include <random>
#include <string>

struct BokenetaData;

struct QuizData {
  std::string ObjectId;  // "" for the tutorial's local entry
  std::string ThemeWord;
  std::string ShotGenre;
  std::string ShotName;
  std::string Speech;
  int fontSize = 0;
  bool isBold = false;
  int zuraIndex = 0;
  int grade = 0;
  int playerLevel = 0;
  int NumAnswer = 0;
  int NumWin1 = 0;  // never counted by judging
  int NumWin2 = 0;  // rating 1 (good)
  int NumWin3 = 0;  // rating 2 (premium)
  int NumWin4 = 0;  // rating 3 (special)
  int NumLose1 = 0; // rating 0
  std::string PlayerName;
  int Score = 0;

  // The forms below read the game's Parameters.
  bool IsFineWork() const;
  int CalcScore() const;
  int CalcScoreForTodaysFine() const;
  static int CalcScore(int num_answer, int _num_lose1, int _num_win2, int _num_win3, int _num_win4);
  static int CalcScoreForTodaysFine(int num_answer, int _num_lose1, int _num_win2, int _num_win3, int _num_win4);

  // The work record filed in the collections.
  BokenetaData CreateBokenetaData() const;
  static BokenetaData CreateBokenetaData(const QuizData& quiz);
  // A generated entry for the debug operations: a random shot of a random genre that has shots.
  static QuizData GenerateRandomData();
  static QuizData GenerateRandomData(std::mt19937& random);
};

// The scoring rules over any parameter set with the game's field names, so that tests can give
// exact tables. P needs: resultSushiNumMax, normalGoodCountForTable (float), specialGoodCountForTable,
// minGoodCount, maxGoodCount, baseScore, scoreScaleTable (rows with a float `table`),
// specialFineScore, fineScoreBorder.
namespace ContestScoring {

struct Split {
  int counted = 0;  // judgements counted (clamped)
  int special = 0;
  int premium = 0;
  int good = 0;
};

// Hands out the counted judgements greedily, best first.
inline Split SplitJudgements(int num_answer, int result_sushi_num_max, int win2, int win3, int win4) {
  Split split;
  split.counted = std::clamp(num_answer, 0, std::max(result_sushi_num_max, 0));
  split.special = std::max(0, std::min(split.counted, win4));
  split.premium = std::max(0, std::min(split.counted - split.special, win3));
  split.good = std::max(0, std::min(split.counted - split.special - split.premium, win2));
  return split;
}

// score = table entry of the good-count in row `counted`, times baseScore, in single precision.
// A table too short for the row or the column scores 0 (the catalogue check reports such data).
template <class P>
int ScoreOfGoodCount(const P& p, int counted, float good_count) {
  int clamped = std::clamp(static_cast<int>(good_count), p.minGoodCount, p.maxGoodCount);
  if (counted < 0 || static_cast<std::size_t>(counted) >= p.scoreScaleTable.size()) return 0;
  const auto& row = p.scoreScaleTable[static_cast<std::size_t>(counted)].table;
  int column = clamped - p.minGoodCount;
  if (column < 0 || static_cast<std::size_t>(column) >= row.size()) return 0;
  float score = row[static_cast<std::size_t>(column)] * static_cast<float>(p.baseScore);
  return static_cast<int>(score);
}

template <class P>
int CalcScore(const P& p, int num_answer, int win2, int win3, int win4) {
  Split s = SplitJudgements(num_answer, p.resultSushiNumMax, win2, win3, win4);
  float good_count = p.normalGoodCountForTable * static_cast<float>(s.good) + static_cast<float>(s.premium) +
                     static_cast<float>(s.special * p.specialGoodCountForTable);
  return ScoreOfGoodCount(p, s.counted, good_count);
}

template <class P>
int CalcScoreForTodaysFine(const P& p, int num_answer, int win2, int win3, int win4) {
  Split s = SplitJudgements(num_answer, p.resultSushiNumMax, win2, win3, win4);
  float good_count =
      static_cast<float>(s.special) * 4.0f + static_cast<float>(s.premium) * 1.5f + static_cast<float>(s.good) * 0.0f;
  return ScoreOfGoodCount(p, s.counted, good_count);
}

template <class P>
bool IsFineWork(const P& p, const QuizData& quiz) {
  return quiz.NumWin3 + quiz.NumWin4 * p.specialFineScore >= p.fineScoreBorder;
}

}  // namespace ContestScoring
