#pragma once
// The theme words offered to the player (assets/data/themes.tsv, one word a line).
#include <string>
#include <vector>

#include "game/catalogue/data_reader.h"
#include "game/catalogue/singleton_asset.h"

class ThemeDatabase : public SingletonAsset<ThemeDatabase> {
 public:
  static constexpr const char* kTypeName = "ThemeDatabase";

  std::vector<std::string> themeList;

  // Data import: entry i = the first cell of row i, for the first num_columns rows.
  void RegisterData(const std::vector<std::vector<std::string>>& datas, int num_columns);

  SUSHI_DECLARE_DATA_LOADERS(ThemeDatabase)
};
