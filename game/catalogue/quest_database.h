#pragma once
// The daily and normal quests (assets/data/quests.json). The quest logic addresses a quest by its
// position in its list.
#include <string>
#include <vector>

#include "game/catalogue/data_reader.h"
#include "game/catalogue/singleton_asset.h"

struct QuestData {
  std::string messageId;
  int index = 0;
  std::vector<int> targets;
  std::vector<int> rewards;
};

class QuestDatabase : public SingletonAsset<QuestDatabase> {
 public:
  static constexpr const char* kTypeName = "QuestDatabase";

  std::vector<QuestData> daily;
  std::vector<QuestData> normal;

  SUSHI_DECLARE_DATA_LOADERS(QuestDatabase)
};
