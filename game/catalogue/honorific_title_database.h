/*
 * Declares the title list as a single-instance catalogue. A title opens by level unless set
 * otherwise, and the loader macro declares the functions that fill the list from file or text.
 */
#pragma once
// The honorific titles (assets/data/honorific_titles.json); entry 0 stands for the grade name.
#include <string>
#include <vector>

#include "game/catalogue/data_reader.h"
#include "game/catalogue/singleton_asset.h"

enum class OpenType { level = 0, quest = 1, initial = 2 };

struct Title {
  std::string name;
  bool isSuspend = false;
  OpenType openType = OpenType::level;
};

class HonorificTitleDatabase : public SingletonAsset<HonorificTitleDatabase> {
 public:
  static constexpr const char* kTypeName = "HonorificTitleDatabase";

  std::vector<Title> titles;

  SUSHI_DECLARE_DATA_LOADERS(HonorificTitleDatabase)
};
