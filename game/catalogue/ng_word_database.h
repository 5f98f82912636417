#pragma once
// The forbidden-word lists (assets/data/ng_words.json): "Common" for every caption, plus one list a
// base genre name. Matching is by exact, case-sensitive substring.
#include <string>
#include <unordered_map>
#include <vector>

#include "game/catalogue/data_reader.h"
#include "game/catalogue/singleton_asset.h"

struct NGWords {
  std::string title;
  std::vector<std::string> words;
};

class NGWordDatabase : public SingletonAsset<NGWordDatabase> {
 public:
  static constexpr const char* kTypeName = "NGWordDatabase";
  static constexpr const char* COMMON_NG = "Common";

  std::vector<NGWords> ngWords;

  // Builds the title → words map.
  void Init();
  // True when a "Common" word, or a word of the list of `title`, occurs in text.
  bool Contains(const std::string& text, const std::string& title) const;

  SUSHI_DECLARE_DATA_LOADERS(NGWordDatabase)

 private:
  std::unordered_map<std::string, std::vector<std::string>> m_ngWordsDict;
};
