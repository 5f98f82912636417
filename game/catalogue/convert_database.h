#pragma once
#include <string>

#include "game/catalogue/data_reader.h"
#include "game/catalogue/singleton_asset.h"

// Half-width → full-width conversion of typed characters (assets/data/convert.json).
class ConvertDatabase : public SingletonAsset<ConvertDatabase> {
 public:
  static constexpr const char* kTypeName = "ConvertDatabase";

  std::u32string AutoGenerateHalfChars;
  std::u32string AutoGenerateFullChars;

  // A line break and every character outside the half-width table come back unchanged.
  char32_t ConvertWord(char32_t targetChar) const;
  std::string ConvertText(const std::string& utf8) const;

  SUSHI_DECLARE_DATA_LOADERS(ConvertDatabase)
};
