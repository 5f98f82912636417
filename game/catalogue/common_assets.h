/*
 * Holds picture names as single strings, lists and nested animation frames, which
 * CataloguePictures walks field by field, so a picture field added here must be added there too,
 * or the content report will not check its art file.
 */
#pragma once
// The pictures shared by many screens (assets/data/common_assets.json), and the captions judged in
// the tutorial. Pictures are names "atlas/sprite" (SplitSpriteName).
#include <string>
#include <vector>

#include "game/catalogue/data_reader.h"
#include "game/catalogue/singleton_asset.h"
#include "game/contest/quiz_data.h"

struct SpriteAnimData {
  std::vector<std::string> sprites;
};

// One entry of charaAnims. The names sit two levels down, so CataloguePictures loops over the
// anims and then over the sprites of each.
struct ShariSpriteAnimData {
  std::vector<SpriteAnimData> anims;
};

class CommonAssets : public SingletonAsset<CommonAssets> {
 public:
  static constexpr const char* kTypeName = "CommonAssets";

  std::string ogiriCushionOn;
  std::string ogiriCushionOff;
  std::vector<std::string> currencySprites;
  std::string shachihoko;
  std::string textFrameSprite;
  std::vector<std::string> waitGauge;
  std::string sushiReady;
  std::string watchMovie;
  std::string resultBack;
  std::string waitBack;
  std::string disableBack;
  std::string answerBack;
  std::vector<ShariSpriteAnimData> charaAnims;
  std::vector<std::string> plateSprites;
  std::string hetanaSushinetaSub;
  std::vector<std::string> furoshikiSprites;
  std::vector<std::string> winLoseSprites;
  std::vector<SpriteAnimData> treasureBoxAnims;
  std::vector<std::string> zabutonAnim;
  std::vector<QuizData> tutorialQuizData;

  SUSHI_DECLARE_DATA_LOADERS(CommonAssets)
};
