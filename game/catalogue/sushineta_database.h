#pragma once
// The toppings drawn on judged sushi (assets/data/sushineta.json) and the costume pictures
// (assets/data/shari.json). Pictures are names "atlas/sprite".
#include <random>
#include <string>
#include <vector>

#include "game/catalogue/data_reader.h"
#include "game/catalogue/game_random.h"
#include "game/catalogue/singleton_asset.h"

class SushinetaDatabase : public SingletonAsset<SushinetaDatabase> {
 public:
  static constexpr const char* kTypeName = "SushinetaDatabase";

  std::vector<std::string> sushineta;  // in order of rising chef level
  std::string badSushineta;
  std::string specialSushineta;

  // Uniform in 0 … min(player_level + 1, number of toppings) − 1.
  int GetRandomSushinetaIndex(int player_level, std::mt19937& rng = GameRandom()) const;
  const std::string& GetRandomSushineta(int player_level, std::mt19937& rng = GameRandom()) const;

  SUSHI_DECLARE_DATA_LOADERS(SushinetaDatabase)
};

class ShariDatabase : public SingletonAsset<ShariDatabase> {
 public:
  static constexpr const char* kTypeName = "ShariDatabase";

  std::vector<std::string> zuraSprites;  // by costume index; 0 = no costume

  // "" for an index outside the table.
  const std::string& GetZuraSprite(int index) const;
  // The picture of the costume named `name` in the shop's costume table ("" when unknown).
  const std::string& GetZuraSprite(const std::string& name) const;

  SUSHI_DECLARE_DATA_LOADERS(ShariDatabase)
};
