/*
 * Ties an entry to the game's Parameters: the scoring members pass its tally through the static
 * forms to the ContestScoring templates, which hold the arithmetic. The rest copies an entry into
 * a collection record and makes up random entries for debugging.
 */
#include "game/contest/quiz_data.h"

#include <chrono>
#include <vector>

#include "game/catalogue/parameters.h"
#include "game/catalogue/shot_database.h"
#include "game/state/save_records.h"

bool QuizData::IsFineWork() const { return ContestScoring::IsFineWork(Parameters::Entity(), *this); }

// The lose count goes in as 0 because the static form ignores it. Losing judgements still matter
// through NumAnswer, which picks the row of the score table.
int QuizData::CalcScore() const { return CalcScore(NumAnswer, 0, NumWin2, NumWin3, NumWin4); }

int QuizData::CalcScoreForTodaysFine() const { return CalcScoreForTodaysFine(NumAnswer, 0, NumWin2, NumWin3, NumWin4); }

int QuizData::CalcScore(int num_answer, int /*_num_lose1*/, int _num_win2, int _num_win3, int _num_win4) {
  return ContestScoring::CalcScore(Parameters::Entity(), num_answer, _num_win2, _num_win3, _num_win4);
}

int QuizData::CalcScoreForTodaysFine(int num_answer, int /*_num_lose1*/, int _num_win2, int _num_win3,
                                     int _num_win4) {
  return ContestScoring::CalcScoreForTodaysFine(Parameters::Entity(), num_answer, _num_win2, _num_win3, _num_win4);
}

BokenetaData QuizData::CreateBokenetaData() const { return CreateBokenetaData(*this); }

BokenetaData QuizData::CreateBokenetaData(const QuizData& quiz) {
  BokenetaData data;
  data.ThemeWord = quiz.ThemeWord;
  data.ShotGenre = quiz.ShotGenre;
  data.ShotName = quiz.ShotName;
  data.Speech = quiz.Speech;
  data.fontSize = quiz.fontSize;
  data.PlayerName = quiz.PlayerName;
  data.specialNum = quiz.NumWin4;
  data.premiumNetaNum = quiz.NumWin3;
  data.lockMask = 0;
  return data;
}

QuizData QuizData::GenerateRandomData() {
  // Seeded once, on the first call, so later calls continue one sequence.
  static std::mt19937 random(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return GenerateRandomData(random);
}

QuizData QuizData::GenerateRandomData(std::mt19937& random) {
  QuizData quiz;
  quiz.ThemeWord = "お題(テスト生成)";
  quiz.Speech = "セリフ(テスト生成)";
  // The first genre of a random order that has a shot: a uniform pick among those genres.
  std::vector<const GenreInfo*> genres;
  for (const auto& genre : ShotDatabase::Entity().genreInfos) {
    if (!genre.shotInfos.empty()) genres.push_back(&genre);
  }
  if (!genres.empty()) {
    // The distribution includes both ends, hence size - 1. With an empty list that would wrap to a
    // huge bound, which the emptiness checks rule out.
    const GenreInfo& genre = *genres[std::uniform_int_distribution<size_t>(0, genres.size() - 1)(random)];
    quiz.ShotGenre = genre.genreName;
    quiz.ShotName = genre.shotInfos[std::uniform_int_distribution<size_t>(0, genre.shotInfos.size() - 1)(random)].shotName;
  }
  // Gives 0 to 14. NumAnswer stays 0, so CalcScore counts no judgements for such an entry, while
  // IsFineWork can still accept it.
  std::uniform_int_distribution<int> count(0, 14);
  quiz.NumWin3 = count(random);
  quiz.NumWin4 = count(random);
  return quiz;
}
