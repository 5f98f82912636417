#pragma once
// The daily-bonus cycle (assets/data/daily_bonus.tsv: kind<TAB>amount).
#include <string>
#include <vector>

#include "game/catalogue/data_reader.h"
#include "game/catalogue/singleton_asset.h"

enum class DAILY_BONUS_KIND { coin = 0, diamond = 1, shachihoko = 2 };

struct DailyBonusItem {
  DAILY_BONUS_KIND kind = DAILY_BONUS_KIND::coin;
  int amount = 0;
};

class DailyBonusDatabase : public SingletonAsset<DailyBonusDatabase> {
 public:
  static constexpr const char* kTypeName = "DailyBonusDatabase";

  std::vector<DailyBonusItem> bonusList;

  // Data import: one item per row for the first num_columns rows; kind by name (letter case
  // ignored), amount as an integer. False for a row that does not read.
  bool RegisterData(const std::vector<std::vector<std::string>>& datas, int num_columns);
  static bool ParseKind(const std::string& text, DAILY_BONUS_KIND& kind);

  SUSHI_DECLARE_DATA_LOADERS(DailyBonusDatabase)
};
