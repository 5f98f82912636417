#pragma once
// Every tuning number of the game (assets/data/parameters.json), with the values derived from a
// parameter and a purchase kept in the save. The purchase counts are passed in by the caller
// (SaveData::Data().additional...), so the catalogue stays below the player state.
#include <string>
#include <vector>

#include "game/catalogue/data_reader.h"
#include "game/catalogue/date_time.h"
#include "game/catalogue/singleton_asset.h"

struct GradeData {
  std::string gradeName;
  float clearScore = 0.0f;
  float outScore = 0.0f;
  float coinCoefficient = 0.0f;
};

struct ChefLevelData {
  int level = 0;
  int needExp = 0;
};

struct ScoreScaleTable {
  std::vector<float> table;
};

class Parameters : public SingletonAsset<Parameters> {
 public:
  static constexpr const char* kTypeName = "Parameters";
  static constexpr int MaxQuestKind = 12;
  static constexpr const char* FREE_THEME = "フリー";
  static constexpr int FREE_THEME_INDEX = 255;

  // Screens and motion
  int MaxShotNumInGenre = 0;
  int MaxShariNumInOke = 0;
  float shutOpenSpeed = 0.0f;
  float roomChangeSpeed = 0.0f;
  float shutMoveDistance = 0.0f;
  // Wait slots
  int waitSlotNum = 0;
  int initialOpenSlotNum = 0;
  int movieSlotIndex = 0;
  int priceTmpSlot = 0;
  int waitTimeHours = 0;
  // Contest and versions
  int preferedVersion = 0;
  bool isPreferedBuild = false;
  int quizRefleshTimeHours = 0;
  int quizRequestOlderDataMinutes = 0;
  int numReceiveTodaysFine = 0;
  // Result scoring
  int resultSushiNumMin = 0;
  int resultSushiNumMax = 0;
  int baseScore = 0;
  int minGoodCount = 0;
  int maxGoodCount = 0;
  int specialGoodCountForTable = 0;
  float normalGoodCountForTable = 0.0f;
  float badEffectForScoreScale = 0.0f;
  std::vector<ScoreScaleTable> scoreScaleTable;
  float allWinEffect = 0.0f;
  float fineWorkEffect = 0.0f;
  float vinegerLevelEffect = 0.0f;
  int vinegerLevelMax = 0;
  int specialFineScore = 0;
  int fineScoreBorder = 0;
  int todaysFineScoreBorder = 0;
  float resultFailBarRate = 0.0f;
  float resultClearBarRate = 0.0f;
  std::vector<GradeData> gradeData;
  int gradeUpCushionNum = 0;
  // Caption text: one entry a character (UTF-8 each)
  std::vector<std::string> returnWords;
  // Rice
  float syariWaitTimeMinites = 0.0f;
  int syariWaitMaxInitNum = 0;
  int syariWaitMaxMax = 0;
  int priceCallSharis = 0;
  // Themes and shots
  int priceChangeTheme = 0;
  int giveUpBokeCoinNum = 0;
  int initialOpenShotNum = 0;
  int newTitleShotOpenNum = 0;
  int shotNumGetInPromotion = 0;
  int shotNumGetInClear = 0;
  // Rewards and experience
  int normalExp = 0;
  int okeOverflowExp = 0;
  int hitToridaCollectionExp = 0;
  int toridaCollectionLevelUpExp = 0;
  int toridaCollectionLevelMax = 0;
  int honorificTitleOpenGrade = 0;
  int tresureOutCoinMin = 0;
  int tresureOutCoinMax = 0;
  int tresureSafeCoinMin = 0;
  int tresureSafeCoinMax = 0;
  int tresureClearCoinMin = 0;
  int tresureClearCoinMax = 0;
  int bonusCoinNum = 0;
  int bonusDiamondNum = 0;
  int numDiamondsOnWinningTodaysFine = 0;
  int numDiamondsOnHittingTodaysFine = 0;
  int playerLevelUpSpecialNum = 0;
  int playerLevelUpDiamondNum = 0;
  std::vector<ChefLevelData> chefLevelData;
  // Capacities and caps
  int fineWorkMaxInitNum = 0;
  int fineWorkMaxMax = 0;
  int pastWorkMaxInitNum = 0;
  int pastWorkMaxMax = 0;
  int favoriteMaxInitNum = 0;
  int favoriteMaxMax = 0;
  int maxDiamondNum = 0;
  int maxCoinNum = 0;
  int maxSpecialNum = 0;
  // Debug switches
  bool debugDonotSendAnswer = false;
  bool debugDonotAddRandomSushi = false;
  // Theme colours
  Color freeThemeColor;
  Color defaultThemeColor;
  int themeRefleshTimeHours = 0;

  int MaxChefLevel() const { return static_cast<int>(chefLevelData.size()) - 1; }
  int MaxGradeNum() const { return static_cast<int>(gradeData.size()) - 1; }
  int SyariStockNumMax(int additionalShariStockNum) const { return syariWaitMaxInitNum + additionalShariStockNum; }
  int FineWorkNumMax(int additionalFineWorkNum) const { return fineWorkMaxInitNum + additionalFineWorkNum; }
  int FavoriteNumMax(int additionalFavariteNum) const { return favoriteMaxInitNum + additionalFavariteNum; }
  int PastWorkNumMax(int additionalPastWorkNum) const { return pastWorkMaxInitNum + additionalPastWorkNum; }
  bool IsSyariStockNumMax(int additionalShariStockNum) const {
    return SyariStockNumMax(additionalShariStockNum) >= syariWaitMaxMax;
  }
  bool IsFineWorkNumMax(int additionalFineWorkNum) const {
    return FineWorkNumMax(additionalFineWorkNum) >= fineWorkMaxMax;
  }
  bool IsFavoriteNumMax(int additionalFavariteNum) const {
    return FavoriteNumMax(additionalFavariteNum) >= favoriteMaxMax;
  }
  bool IsPastWorkNumMax(int additionalPastWorkNum) const {
    return PastWorkNumMax(additionalPastWorkNum) >= pastWorkMaxMax;
  }
  // The colour of a theme word: freeThemeColor for "フリー", else defaultThemeColor
  // (what SetThemeTextColor gives a text element, e.g. an engine::Text).
  Color ThemeTextColor(const std::string& theme) const {
    return theme == FREE_THEME ? freeThemeColor : defaultThemeColor;
  }
  template <class TextElement>
  static void SetThemeTextColor(const std::string& theme, TextElement& text) {
    text.color = Entity().ThemeTextColor(theme);
  }
  // The chief editor's cup runs from 30 September 2019 00:00 local time for 14 days, both ends included.
  static bool IsTermChiefEditorCup(DateTime date);
  static bool IsTermChiefEditorCup(const GameClock& clock) { return IsTermChiefEditorCup(clock()); }

  // parameters.json; errors name file, line and field.
  SUSHI_DECLARE_DATA_LOADERS(Parameters)
};
