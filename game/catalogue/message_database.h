#pragma once
// The message catalogue (assets/data/messages.tsv: key, Japanese, English): every text the player
// reads, by key, with placeholders "#{param1}".."#{param3}" filled by the tag processor.
// Screen texts written "$$<key>" in a scene get the key's text when the scene loads.
#include <string>
#include <unordered_map>
#include <vector>

#include "game/catalogue/data_reader.h"
#include "game/catalogue/singleton_asset.h"

namespace Zuno {
// Rewrites a catalogue text just before it is shown.
class ITagProcessor {
 public:
  virtual ~ITagProcessor() = default;
  virtual std::string Process(const std::string& text) const = 0;
};
}  // namespace Zuno

// The shared placeholder values; every screen sets them just before it shows a text.
class TagProcessor : public Zuno::ITagProcessor {
 public:
  static TagProcessor& Instance();

  std::string Param1;
  std::string Param2;
  std::string Param3;

  // Replaces every "#{param1}" by Param1, then "#{param2}", then "#{param3}".
  std::string Process(const std::string& text) const override;
};

struct TranslateText {
  std::string key;
  std::string jp;
  std::string eng;
};

class MessageDatabase : public SingletonAsset<MessageDatabase> {
 public:
  static constexpr const char* kTypeName = "MessageDatabase";
  static constexpr const char* kSceneTextMarker = "$$";

  std::vector<TranslateText> translateTexts;

  // Indexes the entries by key (a later entry replaces an earlier one) and keeps the processor.
  void Init(const Zuno::ITagProcessor* t_processor);
  // The Japanese text of the key, processed. An unknown key is logged and returned as it is.
  std::string GetText(const std::string& key) const;
  bool HasKey(const std::string& key) const;
  // Data import: one entry per row for the first num_data rows (cells key, jp, eng; missing cells "").
  void RegisterData(const std::vector<std::vector<std::string>>& data, int num_data, int num_lang);

  // A screen text "$$<key>" becomes GetText(key); any other text is left alone. True when replaced.
  bool ApplyUIText(std::string& text) const;
  // Applies ApplyUIText to every text a visitor hands over (a scene's text elements, depth first):
  // visit(fn) must call fn(std::string&) for each text.
  template <class Visit>
  void ApplyAllUIText(Visit&& visit) const {
    visit([this](std::string& text) { ApplyUIText(text); });
  }

  SUSHI_DECLARE_DATA_LOADERS(MessageDatabase)

 private:
  std::unordered_map<std::string, size_t> m_texts;
  const Zuno::ITagProcessor* m_tagProcessor = nullptr;
};
