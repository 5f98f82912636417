/*
 * Looks up game texts by key and fills in their placeholders. TSV rows are checked, copied into
 * translateTexts and indexed by key; GetText then goes from key to position to Japanese text and
 * on through the tag processor, if one is set. The index stores positions, so Init must follow
 * RegisterData before any lookup.
 */
#include "game/catalogue/message_database.h"

#include <cctype>

#include "engine/core/log.h"

namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // Stepping over the inserted text keeps a replacement that contains the pattern from being
    // replaced again without end.
    pos += to.size();
  }
}

bool ValidKey(const std::string& key) {
  if (key.empty()) return false;
  for (unsigned char c : key) {
    // Bytes above 0x7F pass, so UTF-8 keys are accepted. As signed chars they would be negative
    // and fail the first test.
    if (c <= ' ' || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

TagProcessor& TagProcessor::Instance() {
  static TagProcessor instance;
  return instance;
}

std::string TagProcessor::Process(const std::string& text) const {
  std::string out = text;
  // The passes run in order over the same text, so "#{param2}" inside the value of Param1 is
  // expanded too.
  ReplaceAll(out, "#{param1}", Param1);
  ReplaceAll(out, "#{param2}", Param2);
  ReplaceAll(out, "#{param3}", Param3);
  return out;
}

void MessageDatabase::Init(const Zuno::ITagProcessor* t_processor) {
  m_tagProcessor = t_processor;
  m_texts.clear();
  // Assignment overwrites, so a repeated key ends up at its last position, though both entries
  // stay in translateTexts.
  for (size_t i = 0; i < translateTexts.size(); ++i) m_texts[translateTexts[i].key] = i;
}

bool MessageDatabase::HasKey(const std::string& key) const { return m_texts.count(key) != 0; }

std::string MessageDatabase::GetText(const std::string& key) const {
  auto it = m_texts.find(key);
  if (it == m_texts.end()) {
    engine::log::Error("MessageDatabase: no text for key \"" + key + "\"");
    // An unknown key is shown as its own text, without tag processing.
    return key;
  }
  const std::string& jp = translateTexts[it->second].jp;
  return m_tagProcessor ? m_tagProcessor->Process(jp) : jp;
}

void MessageDatabase::RegisterData(const std::vector<std::vector<std::string>>& data, int num_data, int num_lang) {
  if (num_lang != 2) {
    engine::log::Error("MessageDatabase.RegisterData: two languages expected, got " + std::to_string(num_lang));
    return;
  }
  translateTexts.clear();
  for (int i = 0; i < num_data && i < static_cast<int>(data.size()); ++i) {
    const auto& row = data[static_cast<size_t>(i)];
    TranslateText entry;
    // Missing cells become empty strings, so short rows are accepted here; FromRows is stricter
    // and demands three.
    entry.key = row.empty() ? "" : row[0];
    entry.jp = row.size() > 1 ? row[1] : "";
    entry.eng = row.size() > 2 ? row[2] : "";
    translateTexts.push_back(std::move(entry));
  }
}

bool MessageDatabase::ApplyUIText(std::string& text) const {
  if (text.rfind(kSceneTextMarker, 0) != 0) return false;
  // Cutting two characters relies on kSceneTextMarker being two long.
  text = GetText(text.substr(2));
  return true;
}

namespace {

bool FromRows(const std::string& file_name, const std::vector<TsvRow>& rows, MessageDatabase& out,
              DataError& error) {
  // Built aside and moved at the end, so a bad row leaves out unchanged.
  MessageDatabase db;
  std::vector<std::vector<std::string>> cells;
  std::unordered_map<std::string, int> seen;
  for (const auto& row : rows) {
    if (row.cells.size() != 3) {
      error = {file_name, row.line, "", "expected key<TAB>Japanese<TAB>English, found " +
                                            std::to_string(row.cells.size()) + " cells"};
      return false;
    }
    if (!ValidKey(row.cells[0])) {
      error = {file_name, row.line, "key", "a key is non-empty without blanks or control characters"};
      return false;
    }
    // A repeat does not replace the stored line, so a third occurrence still names the first.
    auto [it, inserted] = seen.emplace(row.cells[0], row.line);
    if (!inserted) {
      engine::log::Warning(file_name + ":" + std::to_string(row.line) + ": key \"" + row.cells[0] +
                           "\" repeats line " + std::to_string(it->second) + "; the later text wins");
    }
    cells.push_back(row.cells);
  }
  db.RegisterData(cells, static_cast<int>(cells.size()), 2);
  db.Init(&TagProcessor::Instance());
  out = std::move(db);
  return true;
}

}  // namespace

SUSHI_DEFINE_TSV_LOADERS(MessageDatabase, FromRows)
