/*
 * Turns the forbidden-word lists read from JSON into a lookup by title and tests texts against it.
 * The reader fills ngWords and then calls Init; Contains looks only at the map Init builds, so a
 * later change to ngWords has no effect until Init runs again.
 */
#include "game/catalogue/ng_word_database.h"

#include <set>

#include "engine/core/log.h"

void NGWordDatabase::Init() {
  m_ngWordsDict.clear();
  for (const auto& list : ngWords) m_ngWordsDict[list.title] = list.words;
}

bool NGWordDatabase::Contains(const std::string& text, const std::string& title) const {
  auto occurs = [&](const std::vector<std::string>& words) {
    for (const auto& word : words) {
      // find reports an empty word at position 0 of any text, so without this check one blank
      // entry would forbid everything.
      if (!word.empty() && text.find(word) != std::string::npos) return true;
    }
    return false;
  };
  auto common = m_ngWordsDict.find(COMMON_NG);
  if (common == m_ngWordsDict.end()) {
    engine::log::Error("NGWordDatabase: the \"Common\" list is missing");
  } else if (occurs(common->second)) {
    return true;
  }
  auto list = m_ngWordsDict.find(title);
  // A title without a list of its own adds no words, so the answer is then false.
  return list != m_ngWordsDict.end() && occurs(list->second);
}

namespace {

void ReadNGWords(JsonObjectReader& r, NGWordDatabase& db) {
  std::set<std::string> titles;
  r.Objects("ngWords", [&](JsonObjectReader& l, size_t) {
    NGWords list;
    list.title = l.String("title");
    if (list.title.empty() || !titles.insert(list.title).second) l.Fail("title", "empty or repeated title");
    list.words = l.StringArray("words");
    for (const auto& w : list.words) {
      if (w.empty()) l.Fail("words", "an empty word would match every text");
    }
    db.ngWords.push_back(std::move(list));
  });
  if (!titles.count(NGWordDatabase::COMMON_NG)) r.Fail("ngWords", "needs a list titled \"Common\"");
  db.Init();
}

}  // namespace

SUSHI_DEFINE_JSON_LOADERS(NGWordDatabase, ReadNGWords)
